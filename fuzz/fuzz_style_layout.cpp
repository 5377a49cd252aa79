// Any style file gives a bounded calendar layout: no hang, no unbounded allocation, no UB.

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "compose/calendar.h"
#include "fuzz/fuzz_support.h"
#include "holidays/holiday_table.h"
#include "profiles/style.h"

using namespace morvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const auto file = fuzz::WriteInput("fuzz.style", data + 4, size - 4);
  Style style;
  // The first bytes choose the board and the panel, the rest is the style file.
  style.BoardWidth = 1 + (data[0] | (data[1] & 0x3F) << 8);
  style.BoardHeight = 1 + (data[2] | (data[3] & 0x3F) << 8);
  style.PanelPercent = static_cast<std::int16_t>(data[0] % 101);
  using namespace std::chrono;
  LoadStyle(file, style, year{2026} / December / 22);
  HolidayTable holidays;
  holidays.Holidays.push_back({"FIX", 1, 1, "元日"});
  CalendarLayout layout = LayoutCalendar(style, holidays);
  // 42 cells with up to ten draws each, plus a title, for every month laid out.
  if (layout.draws.size() > 50'000'000) std::abort();
  return 0;
}
