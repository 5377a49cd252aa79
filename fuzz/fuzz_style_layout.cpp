// Any style file gives a bounded calendar layout, and draws onto a board: no hang, no
// unbounded allocation, no UB, whatever the fonts' sizes and the spacings.

#include <QGuiApplication>
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "compose/board.h"
#include "compose/calendar.h"
#include "fuzz/fuzz_support.h"
#include "holidays/holiday_table.h"
#include "profiles/style.h"
#include "qt_text/qt_text_renderer.h"

using namespace morvi;

namespace {

// A month's draws: its title, 7 weekday names and 42 cells, each drawn once plus once per
// decoration offset (up to 9 for the outline); today's mark is four fills at most.
constexpr std::size_t kMaxDrawsPerMonth = 1 + 7 * 10 + 42 * 10;
constexpr std::size_t kMaxFills = 4;

// Drawing needs fonts, so a QGuiApplication; a small board keeps each run short, as the
// layout above has already met the large ones.
constexpr std::int32_t kDrawWidth = 160;
constexpr std::int32_t kDrawHeight = 120;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const auto file = fuzz::WriteInput("fuzz.style", data + 4, size - 4);
  Style style;
  // The first bytes choose the board and the panel, the rest is the style file.
  style.BoardWidth = 1 + (data[0] | (data[1] & 0x3F) << 8);
  style.BoardHeight = 1 + (data[2] | (data[3] & 0x3F) << 8);
  style.PanelPercent = static_cast<std::int16_t>(data[0] % 101);
  style.panelAuto = (data[1] & 0x40) != 0;  // the automatic panel reads the board it draws on
  // The fixed gaps at 1x or 2x, and a picture over the board's upper part, which on a portrait
  // board leaves a band below it for the calendar.
  style.pixel = 1 + ((data[1] >> 7) & 1);
  if ((data[3] & 0x40) != 0)
    style.picture = {0, 0, style.BoardWidth, style.BoardHeight * data[2] / 256};
  using namespace std::chrono;
  const year_month_day today = year{2026} / December / 22;
  LoadStyle(file, style, today);
  HolidayTable holidays;
  holidays.Holidays.push_back({"FIX", 1, 1, "元日"});
  const CalendarLayout layout = LayoutCalendar(style, holidays);
  if (layout.draws.size() > static_cast<std::size_t>(kMaxDrawnMonths) * kMaxDrawsPerMonth)
    std::abort();
  for (const TextDraw& draw : layout.draws)
    if (draw.font < 0 || draw.font > 2) std::abort();
  if (layout.fills.size() > kMaxFills) std::abort();

  Board board;
  if (!board.Resize(kDrawWidth, kDrawHeight)) std::abort();
  style.BoardWidth = kDrawWidth;
  style.BoardHeight = kDrawHeight;
  DrawCalendar(board, SystemTextRenderer(), file, style, holidays, today);
  if (board.Width() != kDrawWidth || board.Height() != kDrawHeight) std::abort();
  return 0;
}
