#pragma once
// The calendar block: pure layout (every text draw with its rectangle, colour, font, flags)
// and its rendering onto the board.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "compose/board.h"
#include "compose/placement.h"
#include "holidays/holiday_table.h"
#include "profiles/style.h"

namespace morvi {

// DrawTextA flags that the calendar uses.
constexpr std::uint32_t kDtCenter = 1;
constexpr std::uint32_t kDtVCenter = 4;
constexpr std::uint32_t kDtSingleLine = 32;

// A font as GDI's LOGFONT would hold it.
struct LogFont {
  std::int32_t lfHeight = 0;  // cell height, px
  std::int32_t lfWidth = 0;   // average character width, px
  std::int32_t lfWeight = 0;  // 400 or 1200
  bool lfItalic = false;
  std::string faceName;       // UTF-8
  bool operator==(const LogFont&) const = default;
};
LogFont MakeLogFont(const FontSpec& spec);

struct TextDraw {
  std::string text;
  PixelRect rect;
  std::int32_t color = 0;  // 0x00BBGGRR
  int font = 0;            // 0 day numbers, 1 title
  std::uint32_t flags = 0;
  bool operator==(const TextDraw&) const = default;
};

struct CalendarLayout {
  std::int32_t left = 0, top = 0, width = 0, height = 0;  // block's outer rectangle
  bool panel = false;        // PanelPercent > 0: BlendBackingPanel over the block
  bool cellsInside = true;   // every main day rectangle passed the edge test
  std::vector<TextDraw> draws;  // in drawing order
  std::array<LogFont, 2> fonts;
};

// Everything DrawCalendar draws, for a style already loaded (Year/Month, BoardWidth/Height,
// PanelPercent set). Pure: no Qt, no I/O.
CalendarLayout LayoutCalendar(const Style& style, const HolidayTable& holidays);

// Reloads the style file into `style` (base month from `today`), tints the panel and draws
// the calendar. True when every day cell and every panel pixel lay on the board.
bool DrawCalendar(Board& board, const std::filesystem::path& stylePath, Style& style,
                  const HolidayTable& holidays, std::chrono::year_month_day today);

}  // namespace morvi
