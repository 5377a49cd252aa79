// The shipped styles on the boards they are made for, through the calendar's own layout: for
// every base month of two years (months of 5 and of 6 week rows, February of 4), the block and
// every day cell lie on the board.

#include <gtest/gtest.h>

#include <chrono>

#include "compose/calendar.h"
#include "profiles/style.h"
#include "tests/support/shipped_styles.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using namespace std::chrono;

TEST(ShippedStyleLayout, FitsTheBoardItIsMadeForInEveryMonth) {
  const HolidayTable holidays;
  for (const test::Shipped& sh : test::kShipped) {
    for (int m = 0; m < 24; ++m) {
      const year_month_day today = (year_month{year{2026}, January} + months{m}) / 15;
      SCOPED_TRACE(std::string(sh.file) + " " + std::to_string(int{today.year()}) + "/" +
                   std::to_string(unsigned{today.month()}));
      Style st;
      LoadStyle(test::SourceDataDir() / sh.file, st, today);
      st.BoardWidth = sh.boardWidth;
      st.BoardHeight = sh.boardHeight;
      const CalendarLayout layout = LayoutCalendar(st, holidays);
      EXPECT_GE(layout.left, 0);
      EXPECT_GE(layout.top, 0);
      EXPECT_LE(layout.left + layout.width, sh.boardWidth);
      EXPECT_LE(layout.top + layout.height, sh.boardHeight);
      EXPECT_TRUE(layout.cellsInside);
    }
  }
}

}  // namespace
}  // namespace morvi
