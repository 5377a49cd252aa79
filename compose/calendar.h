#pragma once
// The calendar block: pure layout (every text draw with its rectangle, colour, font, flags)
// and its rendering onto the board.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compose/board.h"
#include "compose/gdi_logfont.h"
#include "geometry/pixel_rect.h"
#include "holidays/holiday_table.h"
#include "profiles/style.h"

namespace morvi {

// Work bounds for styles whose numbers make no sense (a style file can ask for 65536 months
// or a font of 10^38 px):
// - at most kMaxSpanMonths months from SpanFrom on are measured and tested (the file's 16-bit
//   span never reaches it);
// - months whose year lies outside kMinCalendarYear..kMaxCalendarYear are left out;
// - a month whose whole block (title, cells, decoration) lies off the board gets no draws,
//   and at most kMaxDrawnMonths months get draws; every month is still measured, placed and
//   put through the edge test;
// - coordinates are computed in double and int64, each rounded value held to
//   +-kCoordinateLimit, and stored in the 32-bit fields held to their range.
constexpr std::int64_t kMaxSpanMonths = 65536;
constexpr std::int64_t kMaxDrawnMonths = 240;
constexpr std::int32_t kMinCalendarYear = -32000;
constexpr std::int32_t kMaxCalendarYear = 32000;
constexpr std::int64_t kCoordinateLimit = std::int64_t{1} << 53;

// LOGFONT of a style font: lfHeight nearest(Size), lfWidth nearest(Size / 2), weight 1200 when
// bold, else 400; the face name cut to 31 CP932 bytes on a character boundary.
LogFont MakeLogFont(const FontSpec& fontSpec);

struct TextDraw {
  std::string text;
  PixelRect rect;
  std::int32_t color = 0;  // 0x00BBGGRR
  int font = 0;            // 0 day numbers, 1 title, 2 weekday names
  std::uint32_t flags = 0;
  bool operator==(const TextDraw&) const = default;
};

// A drawn month's share of the block (the months' shares tile it: each reaches to the next
// month, the first and last to the block's edges) and its texts in their own colours, the
// title first: what the automatic panel reads under.
struct MonthArea {
  PixelRect rect;
  std::vector<std::size_t> texts;  // indices into CalendarLayout::draws
  bool operator==(const MonthArea&) const = default;
};

// A rectangle filled in one colour before any text is drawn (today's mark).
struct FillDraw {
  PixelRect rect;
  std::int32_t color = 0;  // 0x00BBGGRR
  bool operator==(const FillDraw&) const = default;
};

struct CalendarLayout {
  std::int32_t left = 0, top = 0, width = 0, height = 0;  // block's outer rectangle
  bool panel = false;             // PanelPercent > 0: BlendBackingPanel over the block
  bool cellsInside = true;        // every main day rectangle passed the edge test
  std::vector<TextDraw> draws;    // in drawing order
  std::vector<FillDraw> fills;    // under the texts
  std::array<LogFont, 3> fonts;   // by TextDraw::font
  std::vector<MonthArea> months;  // the drawn months, in drawing order
};

// Everything DrawCalendar draws, for a style already loaded (Year/Month, BoardWidth/Height,
// PanelPercent set). Pure: no Qt, no I/O. On a portrait board whose picture leaves a band
// (PictureBand), the block is centred in it, shrunk by at most a quarter where it would not
// fit; where it still does not, and on every other board, it goes where the style says.
CalendarLayout LayoutCalendar(const Style& style, const HolidayTable& holidays);

// The part of a board taller than wide that lies beside `style.picture` across the board's
// whole width (above or below the picture) or height: the black band that a picture whose
// ratio is kept leaves. The largest when there are several; none when the board is at least as
// wide as tall, the picture's place is not known (empty) or the picture covers the board.
std::optional<PixelRect> PictureBand(const Style& style);

class TextRenderer;  // compose/text_renderer.h

// Reloads the style file into `style` (base month from `today`), tints the panel and draws
// the calendar onto board.Image(); style.BoardWidth/BoardHeight must hold the board's size.
// The calendar is laid out at `scale`, its monitor's (ScaledStyle); `style` keeps the file's.
// Its texts are drawn by `text`; with none (nullptr) no text is drawn and the result is
// false. Otherwise true when every day cell and every panel pixel lay on the board.
bool DrawCalendar(Board& board, const TextRenderer* text, const std::filesystem::path& stylePath,
                  Style& style, const HolidayTable& holidays, std::chrono::year_month_day today,
                  double scale = 1);

struct TextContrast;  // compose/panel_contrast.h

// DrawCalendar in two steps. Making one does everything that needs no pixels: the style
// reloaded into `style`, the layout, the fonts made and every text measured, which readies
// its glyphs. That takes tens of milliseconds of font lookups, so the drop makes it on
// another thread while the picture decodes. DrawOn then tints the panel and draws the texts;
// once it has been made, one thread at a time may use it. `text` must outlive it.
class PreparedCalendar {
 public:
  PreparedCalendar(const TextRenderer* text, const std::filesystem::path& stylePath, Style& style,
                   const HolidayTable& holidays, std::chrono::year_month_day today,
                   double scale = 1);
  ~PreparedCalendar();
  PreparedCalendar(PreparedCalendar&&) noexcept;
  PreparedCalendar& operator=(PreparedCalendar&&) noexcept;

  // The board must have the size the style held. The result is DrawCalendar's. The texts'
  // rows are cut into bands that up to `threads` threads fill at once (0: by the size), with
  // the same pixels for any number.
  // With `contrast`, every text's contrast against what lies under it once the panel is
  // tinted (MeasureTextContrast) goes there.
  bool DrawOn(Board& board, unsigned threads = 0,
              std::vector<TextContrast>* contrast = nullptr) const;

 private:
  struct Fonts;
  const TextRenderer* text_ = nullptr;
  Style style_;
  CalendarLayout layout_;
  std::unique_ptr<Fonts> fonts_;  // none without a renderer
};

}  // namespace morvi
