// The shipped styles on the boards they are made for, through the calendar's own layout: for
// every base month of two years (months of 5 and of 6 week rows, February of 4), the block and
// every day cell lie on the board.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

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

// Every text a month shows: its title, its weekday names and its day numbers, without their
// shadows and outlines.
std::vector<PixelRect> TextRects(const CalendarLayout& layout) {
  std::vector<PixelRect> rects;
  for (const MonthArea& month : layout.months)
    for (const std::size_t d : month.texts) rects.push_back(layout.draws[d].rect);
  return rects;
}

bool Overlap(const PixelRect& a, const PixelRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// No text overlaps another or leaves the board; the names lie between the title and the
// first row, as wide as a day's cell.
void ExpectTheWeekdayRowFits(const CalendarLayout& layout, const Style& st, int boardWidth,
                             int boardHeight) {
  const int size[2] = {boardWidth, boardHeight};
  EXPECT_TRUE(layout.cellsInside);
  EXPECT_GE(layout.left, 0);
  EXPECT_GE(layout.top, 0);
  EXPECT_LE(layout.left + layout.width, size[0]);
  EXPECT_LE(layout.top + layout.height, size[1]);
  const std::vector<PixelRect> rects = TextRects(layout);
  // A title, seven names and five or six rows of days a month.
  for (const MonthArea& m : layout.months)
    EXPECT_TRUE(m.texts.size() == 1 + 7 + 35 || m.texts.size() == 1 + 7 + 42);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const PixelRect& r = rects[i];
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= size[0] && r.bottom <= size[1]) << i;
    for (std::size_t j = i + 1; j < rects.size(); ++j) {
      EXPECT_FALSE(Overlap(r, rects[j])) << i << " and " << j;
    }
  }
  // The names lie between the title and the first row, as wide as a day's cell.
  for (const MonthArea& m : layout.months) {
    const TextDraw& title = layout.draws[m.texts[0]];
    const TextDraw& sunday = layout.draws[m.texts[1]];
    const TextDraw& firstDay = layout.draws[m.texts[8]];
    EXPECT_EQ(sunday.text, "日");
    EXPECT_EQ(sunday.font, 2);
    EXPECT_EQ(sunday.color, st.DayColor[0]);
    EXPECT_GE(sunday.rect.top, title.rect.bottom);
    EXPECT_LE(sunday.rect.bottom, firstDay.rect.top);
    EXPECT_EQ(sunday.rect.right - sunday.rect.left, firstDay.rect.right - firstDay.rect.left);
  }
  EXPECT_LE(layout.fonts[2].lfHeight, layout.fonts[0].lfHeight);
}

// The weekday row in every shipped style, stacked and side by side, at each shipped size the
// style is made for: it takes its height in the block, so no text overlaps another, none
// leaves the board, and the block stays on it, in months of 5 and of 6 rows.
TEST(ShippedStyleLayout, TheWeekdayRowFitsEveryStyleAtEveryShippedSize) {
  const HolidayTable holidays;
  const int sizes[][2] = {{240, 320}, {1920, 1080}, {3840, 2160}};
  int tables = 0;
  bool stacked = false, sideBySide = false;
  for (const test::Shipped& sh : test::kShipped) {
    for (const auto& size : sizes) {
      if (size[0] < sh.boardWidth || size[1] < sh.boardHeight) continue;
      for (const year_month_day today : {2026y / May / 15, 2027y / February / 15}) {
        SCOPED_TRACE(std::string(sh.file) + " at " + std::to_string(size[0]) + "x" +
                     std::to_string(size[1]) + " in " + std::to_string(unsigned{today.month()}));
        Style st;
        LoadStyle(test::SourceDataDir() / sh.file, st, today);
        st.Header = true;
        st.BoardWidth = size[0];
        st.BoardHeight = size[1];
        (st.Direction ? stacked : sideBySide) = true;
        const CalendarLayout layout = LayoutCalendar(st, holidays);
        ++tables;
        ExpectTheWeekdayRowFits(layout, st, size[0], size[1]);
      }
    }
  }
  EXPECT_TRUE(stacked && sideBySide);
  EXPECT_GE(tables, 2 * 13);
}

}  // namespace
}  // namespace morvi
