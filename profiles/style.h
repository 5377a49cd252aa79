#pragma once
// Style files ("*.style"): the look of the calendar block, and the drawing context.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/pixel_rect.h"

namespace morvi {

// Colours are 0x00BBGGRR: red in the low byte.

struct StyleInfo {
  std::string Name;
  std::string User;
  std::string Info;
  friend bool operator==(const StyleInfo&, const StyleInfo&) = default;
};

struct FontSpec {
  std::string Name;  // face name, UTF-8 ("ＭＳ ゴシック")
  float Size = 0;    // character cell height in px, single precision
  bool Italic = false;
  bool Bold = false;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

struct Style {
  std::int32_t Year = 0;                       // base month, from today's date
  std::int32_t Month = 0;                      // 1..12
  std::int32_t Day = 0;                        // today's day of the month, for TodayMark
  std::array<std::int32_t, 7> DayColor{};      // index 0 Sunday .. 6 Saturday
  std::array<std::int32_t, 7> DayBackColor{};  // decoration colours
  std::int32_t HolidayColor = 0;
  std::int32_t HolidayBackColor = 0;
  std::int32_t ScopeoutColor = 0;
  std::int32_t ScopeoutBackColor = 0;
  std::int32_t TitleColor = 0;
  std::array<FontSpec, 2> Fonts;  // 0 day numbers ("DetailFont"), 1 month title ("TitleFont")
  std::int32_t SpanFrom = 0;      // 16-bit range, months relative to the base month
  std::int32_t SpanTo = 0;
  bool Direction = false;             // true: months stacked; false: side by side
  std::int32_t SpaceMonthHeight = 0;  // px
  std::int32_t SpaceMonthWidth = 0;
  std::int32_t SpaceDayHeight = 0;
  std::int32_t SpaceDayWidth = 0;
  std::int32_t SpaceTitleHeight = 0;
  std::int32_t StartLeft = 0;     // px; -999 centres, other negatives: against the right edge
  std::int32_t StartTop = 0;      // px; -999 centres, other negatives: against the bottom edge
  std::int32_t BoardWidth = 0;    // set by the drop, not by LoadStyle
  std::int32_t BoardHeight = 0;   // set by the drop, not by LoadStyle
  std::int32_t BackColor = 0;     // backing panel colour
  std::int16_t PanelPercent = 0;  // set by the main window, not by LoadStyle; < 1: no panel
  // Morvi's own, set with PanelPercent: each month's panel just strong enough for its texts
  // to read (PanelPercent is then not used).
  bool panelAuto = false;
  std::int16_t Decoration = 0;   // 1 shadow, 2 outline, other: none
  std::int32_t SpaceWidth = 0;   // margin inside the block, left and right
  std::int32_t SpaceHeight = 0;  // margin inside the block, top and bottom
  // Morvi's own keys, which the original ignores.
  bool Header = false;                 // a row of weekday names under each title
  FontSpec HeaderFont;                 // section "HeaderFont"; drawn no larger than day numbers
  std::int32_t SpaceHeaderHeight = 0;  // added to the header font's size: the row's height, px
  std::int16_t TodayMark = 0;          // today's number: 1 framed, 2 on a filled cell, other none
  std::int32_t TodayColor = 0;         // key "Today": the frame or the cell's colour
  // Morvi's own drawing context, which LoadStyle keeps. On a portrait board the calendar goes
  // into the band that the picture leaves black, so the drop says where the picture lies
  // (empty: not known). `pixel` is what the layout's fixed one-pixel gaps (shadow, outline,
  // edge) become on the board: the monitor's scale, rounded, set by ScaledStyle.
  PixelRect picture;
  std::int32_t pixel = 1;
  friend bool operator==(const Style&, const Style&) = default;
};

// Fills `info` from section "StyleInfo"; false (and three empty texts) when a key is missing.
bool ReadStyleInfo(const std::filesystem::path& path, StyleInfo& info);

// A key of a style file as LoadStyle reads it: its section, its name and its default text;
// `numeric` for every key but the face names. In the order LoadStyle reads them.
struct StyleKeyName {
  std::string section;
  std::string key;
  std::string defaultText;
  bool numeric = true;
};
std::vector<StyleKeyName> StyleKeyNames();

// Loads every style key (defaults where missing) and sets Year/Month from `today`.
// BoardWidth, BoardHeight, PanelPercent and the drawing context keep their values.
void LoadStyle(const std::filesystem::path& path, Style& style, std::chrono::year_month_day today);

}  // namespace morvi
