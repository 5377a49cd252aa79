// The calendar layout, checked against numbers worked out by hand from the layout rules.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "compose/calendar.h"
#include "holidays/holiday_table.h"
#include "profiles/style.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// The built-in style (what a missing style file gives), base month year/month.
Style BuiltInStyle(int year, int month, int boardWidth, int boardHeight) {
  Style s;
  s.Year = year;
  s.Month = month;
  s.DayColor = {224, 9474192, 9474192, 9474192, 9474192, 9474192, 15990784};
  s.DayBackColor = {64, 0, 0, 0, 0, 0, 4194304};
  s.HolidayColor = 15991008;
  s.HolidayBackColor = 4194368;
  s.ScopeoutColor = 16048352;
  s.ScopeoutBackColor = 0;
  s.TitleColor = 0;
  s.Fonts[0] = {"ＭＳ ゴシック", 14, false, true};
  s.Fonts[1] = {"ＭＳ ゴシック", 16, true, true};
  s.SpanFrom = -1;
  s.SpanTo = 1;
  s.Direction = true;
  s.SpaceMonthHeight = 14;
  s.SpaceMonthWidth = 14;
  s.SpaceDayHeight = 4;
  s.SpaceDayWidth = 4;
  s.SpaceTitleHeight = 24;
  s.StartLeft = -1;
  s.StartTop = -1;
  s.BoardWidth = boardWidth;
  s.BoardHeight = boardHeight;
  s.BackColor = 0;
  s.PanelPercent = 0;
  s.Decoration = 1;
  s.SpaceWidth = 8;
  s.SpaceHeight = 8;
  return s;
}

// Every colour different, so a draw's colour tells which rule chose it.
constexpr std::int32_t kDay = 0x10, kDayBack = 0x20;  // + weekday index
constexpr std::int32_t kHoliday = 0x30, kHolidayBack = 0x31;
constexpr std::int32_t kScopeout = 0x40, kScopeoutBack = 0x41, kTitle = 0x50;

Style DistinctColours(Style s) {
  for (int i = 0; i < 7; ++i) {
    s.DayColor[i] = kDay + i;
    s.DayBackColor[i] = kDayBack + i;
  }
  s.HolidayColor = kHoliday;
  s.HolidayBackColor = kHolidayBack;
  s.ScopeoutColor = kScopeout;
  s.ScopeoutBackColor = kScopeoutBack;
  s.TitleColor = kTitle;
  return s;
}

const HolidayTable kNoHolidays;

std::vector<TextDraw> Titles(const CalendarLayout& layout) {
  std::vector<TextDraw> titles;
  for (const TextDraw& d : layout.draws) {
    if (d.font == 1) titles.push_back(d);
  }
  return titles;
}

// The main (last, foreground) draws of the day cells, in order.
std::vector<TextDraw> MainDayDraws(const CalendarLayout& layout, int drawsPerCell) {
  std::vector<TextDraw> days;
  int run = 0;
  for (const TextDraw& d : layout.draws) {
    if (d.font == 1) {
      run = 0;
      continue;
    }
    if (++run == drawsPerCell) {
      days.push_back(d);
      run = 0;
    }
  }
  return days;
}

// ---- Block geometry ----------------------------------------------------------------------

// Base month February 2015 unless a case says otherwise. With the built-in style a month is
// 7 x 14 + 6 x 4 = 122 px wide; stacked, it is 14 rows + 4 (rows - 1) + (16 + 24) + 14
// = 18 rows + 50 px high: 158 for 6 rows, 140 for 5. January 2015 has 6 rows (it ends on a
// Saturday), February and March 2015 have 5, so the three months are 158 + 140 + 140 = 438
// px high. Decoration 1 adds 1, the margins 2 x 8.
struct GeometryCase {
  const char* name;
  std::function<void(Style&)> change;
  std::int32_t boardWidth, boardHeight;
  std::int32_t left, top, width, height;
  std::optional<PixelRect> firstTitle;  // none when no month is drawn
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class BlockGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(BlockGeometry, MatchesTheRules) {
  const GeometryCase& c = GetParam();
  Style style = BuiltInStyle(2015, 2, c.boardWidth, c.boardHeight);
  if (c.change) c.change(style);
  const CalendarLayout layout = LayoutCalendar(style, kNoHolidays);
  EXPECT_EQ(layout.left, c.left);
  EXPECT_EQ(layout.top, c.top);
  EXPECT_EQ(layout.width, c.width);
  EXPECT_EQ(layout.height, c.height);
  const auto titles = Titles(layout);
  if (c.firstTitle) {
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front().rect, *c.firstTitle);
  } else {
    EXPECT_TRUE(layout.draws.empty());
  }
}

const auto zeroStart = [](Style& s) {
  s.StartLeft = 0;
  s.StartTop = 0;
};

INSTANTIATE_TEST_SUITE_P(
    Layout, BlockGeometry,
    ::testing::Values(
        // W = 122 + 1 + 16 = 139, H = 438 + 1 + 16 = 455; L = 1024 - 139 - 1 = 884,
        // T = 768 - 455 - 1 = 312; first month at (884 + 8, 312 + 8), its title band
        // 6 x 18 + 14 = 122 wide and 16 + 24 = 40 high.
        GeometryCase{"BuiltIn1024x768", nullptr, 1024, 768, 884, 312, 139, 455,
                     PixelRect{892, 320, 1014, 360}},
        // L = 240 - 139 - 1 = 100, T = 320 - 455 - 1 = -136.
        GeometryCase{"BuiltIn240x320", nullptr, 240, 320, 100, -136, 139, 455,
                     PixelRect{108, -128, 230, -88}},
        // Side by side: W = 3 x (6 x 18 + 14 + 14) = 408, H = 14 x 6 + 4 x 5 + 16 + 24 = 144,
        // plus 17 each: 425 x 161 at (1024 - 426, 768 - 162).
        GeometryCase{"SideBySide", [](Style& s) { s.Direction = false; }, 1024, 768, 598, 606, 425,
                     161, PixelRect{606, 614, 728, 654}},
        // Decoration 0 and 3: no extra pixel, the first month at the margin.
        GeometryCase{"Decoration0",
                     [](Style& s) {
                       zeroStart(s);
                       s.Decoration = 0;
                     },
                     1024, 768, 0, 0, 138, 454, PixelRect{8, 8, 130, 48}},
        GeometryCase{"Decoration1", zeroStart, 1024, 768, 0, 0, 139, 455, PixelRect{8, 8, 130, 48}},
        // Outline: two pixels more, and everything inside moves by one.
        GeometryCase{"Decoration2",
                     [](Style& s) {
                       zeroStart(s);
                       s.Decoration = 2;
                     },
                     1024, 768, 0, 0, 140, 456, PixelRect{9, 9, 131, 49}},
        GeometryCase{"Decoration3",
                     [](Style& s) {
                       zeroStart(s);
                       s.Decoration = 3;
                     },
                     1024, 768, 0, 0, 138, 454, PixelRect{8, 8, 130, 48}},
        GeometryCase{"Decoration-1",
                     [](Style& s) {
                       zeroStart(s);
                       s.Decoration = -1;
                     },
                     1024, 768, 0, 0, 138, 454, PixelRect{8, 8, 130, 48}},
        GeometryCase{"StartAsGiven",
                     [](Style& s) {
                       s.StartLeft = 10;
                       s.StartTop = 20;
                     },
                     1024, 768, 10, 20, 139, 455, PixelRect{18, 28, 140, 68}},
        // Any negative start other than -999 acts as -1.
        GeometryCase{"StartMinus5",
                     [](Style& s) {
                       s.StartLeft = -5;
                       s.StartTop = -5;
                     },
                     1024, 768, 884, 312, 139, 455, PixelRect{892, 320, 1014, 360}},
        GeometryCase{"StartMinus998",
                     [](Style& s) {
                       s.StartLeft = -998;
                       s.StartTop = -1000;
                     },
                     1024, 768, 884, 312, 139, 455, PixelRect{892, 320, 1014, 360}},
        // Centred: (1024 - 139) div 2 = 442, (768 - 455) div 2 = 156.
        GeometryCase{"Centred",
                     [](Style& s) {
                       s.StartLeft = -999;
                       s.StartTop = -999;
                     },
                     1024, 768, 442, 156, 139, 455, PixelRect{450, 164, 572, 204}},
        // Wider and taller than the board by 7: -7 div 2 = -3 (toward zero, not -4).
        GeometryCase{"CentredTruncatesTowardZero",
                     [](Style& s) {
                       s.StartLeft = -999;
                       s.StartTop = -999;
                     },
                     132, 448, -3, -3, 139, 455, PixelRect{5, 5, 127, 45}},
        // Only one side centred.
        GeometryCase{"CentredAcrossOnly", [](Style& s) { s.StartLeft = -999; }, 1024, 768, 442, 312,
                     139, 455, PixelRect{450, 320, 572, 360}},
        // No month: stacked W = 7 x 14 + 6 x 4 = 122, H = 0; plus 17 each.
        GeometryCase{"NoMonthStacked",
                     [](Style& s) {
                       s.SpanFrom = 1;
                       s.SpanTo = 0;
                     },
                     1024, 768, 1024 - 139 - 1, 768 - 17 - 1, 139, 17, std::nullopt},
        // No month side by side: W = 0, H = 16 + 24 - 4 = 36; plus 17 each.
        GeometryCase{"NoMonthSideBySide",
                     [](Style& s) {
                       s.SpanFrom = 1;
                       s.SpanTo = 0;
                       s.Direction = false;
                     },
                     1024, 768, 1024 - 17 - 1, 768 - 53 - 1, 17, 53, std::nullopt},
        // One month, February 2015 (5 rows): 140 high.
        GeometryCase{"OneMonth",
                     [](Style& s) {
                       s.SpanFrom = 0;
                       s.SpanTo = 0;
                     },
                     1024, 768, 884, 768 - 157 - 1, 139, 157, PixelRect{892, 618, 1014, 658}},
        // Margins of their own size: 2 x 30 across, 2 x 0 down.
        GeometryCase{"Margins",
                     [](Style& s) {
                       zeroStart(s);
                       s.SpaceWidth = 30;
                       s.SpaceHeight = 0;
                     },
                     1024, 768, 0, 0, 183, 439, PixelRect{30, 0, 152, 40}}),
    [](const auto& param_info) {
      std::string name = param_info.param.name;
      for (char& ch : name) {
        if (ch == '-') ch = 'm';
      }
      return name;
    });

// Each month's title sits below the one before by that month's own height, and carries that
// month's own year.
TEST(CalendarTitles, StackedMonthsAndTheirYears) {
  Style style = DistinctColours(BuiltInStyle(2007, 1, 1024, 768));
  const CalendarLayout layout = LayoutCalendar(style, kNoHolidays);
  const auto titles = Titles(layout);
  ASSERT_EQ(titles.size(), 3u);
  // December 2006 starts on a Friday and has 31 days: 6 rows, 158 px; January 2007 starts on
  // a Monday: 5 rows, 140 px; February 2007 starts on a Thursday: 5 rows.
  // H = 158 + 140 + 140 + 17 = 455, T = 768 - 456 = 312, first title at 312 + 8.
  const std::vector<std::string> texts = {"2006/12", "2007/1", "2007/2"};
  const std::vector<std::int32_t> tops = {320, 478, 618};
  for (std::size_t i = 0; i < titles.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(titles[i].text, texts[i]);
    EXPECT_EQ(titles[i].rect, (PixelRect{892, tops[i], 1014, tops[i] + 40}));
    EXPECT_EQ(titles[i].color, kTitle);
    EXPECT_EQ(titles[i].flags, 37u);
    EXPECT_EQ(titles[i].flags, kDtSingleLine | kDtVCenter | kDtCenter);
  }
}

TEST(CalendarTitles, SideBySideMonthsAdvanceByTheirWidthAndGap) {
  Style style = BuiltInStyle(2015, 2, 1024, 768);
  style.Direction = false;
  const auto titles = Titles(LayoutCalendar(style, kNoHolidays));
  ASSERT_EQ(titles.size(), 3u);
  // 6 x 18 + 14 + 14 = 136 apart, starting at L + 8 = 606; all at T + 8 = 614.
  for (std::size_t i = 0; i < 3; ++i) {
    const std::int32_t x = 606 + 136 * static_cast<std::int32_t>(i);
    EXPECT_EQ(titles[i].rect, (PixelRect{x, 614, x + 122, 654}));
  }
  EXPECT_EQ(titles[0].text, "2015/1");
  EXPECT_EQ(titles[2].text, "2015/3");
}

// ---- Month grids and the row rule --------------------------------------------------------

struct MonthCase {
  int year, month;
  int rows;
  std::string firstCell;  // day text of row 0, column 0
  bool firstCellInMonth;
  std::string lastCell;  // day text of the last shown cell
};
void PrintTo(const MonthCase& c, std::ostream* os) { *os << c.year << "/" << c.month; }

class MonthGrid : public ::testing::TestWithParam<MonthCase> {};

TEST_P(MonthGrid, RowsAndCells) {
  const MonthCase& c = GetParam();
  Style style = DistinctColours(BuiltInStyle(c.year, c.month, 1024, 768));
  style.SpanFrom = style.SpanTo = 0;
  style.Decoration = 0;
  const CalendarLayout layout = LayoutCalendar(style, kNoHolidays);
  const auto days = MainDayDraws(layout, 1);
  ASSERT_EQ(days.size(), static_cast<std::size_t>(7 * c.rows));
  EXPECT_EQ(days.front().text, c.firstCell);
  EXPECT_EQ(days.front().color, c.firstCellInMonth ? kDay + 0 : kScopeout);
  EXPECT_EQ(days.back().text, c.lastCell);
  // Stacked height of one month: 18 rows + 50, plus the margins 16.
  EXPECT_EQ(layout.height, 18 * c.rows + 50 + 16);
  // Columns are Sunday first: every cell's colour is its column's weekday colour or Scopeout.
  for (std::size_t i = 0; i < days.size(); ++i) {
    const auto column = static_cast<std::int32_t>(i % 7);
    EXPECT_TRUE(days[i].color == kDay + column || days[i].color == kScopeout) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layout, MonthGrid,
    ::testing::Values(
        // 28 days from a Sunday: four weeks and a fifth row of 1-7 March.
        MonthCase{2015, 2, 5, "1", true, "7"},
        // Starts on a Sunday, ends on a Tuesday.
        MonthCase{2015, 3, 5, "1", true, "4"},
        // Starts on a Thursday, ends on Saturday 31st: one more row, 1-7 February.
        MonthCase{2015, 1, 6, "28", false, "7"},
        // Starts on a Saturday: 6 rows.
        MonthCase{2015, 8, 6, "26", false, "5"},
        // Starts on a Friday with 31 days: 6 rows.
        MonthCase{2015, 5, 6, "26", false, "6"},
        // Leap February from a Monday.
        MonthCase{2016, 2, 5, "31", false, "5"},
        // 28 days from a Sunday again.
        MonthCase{2026, 2, 5, "1", true, "7"},
        // 30 days from a Saturday, ending on a Sunday.
        MonthCase{2013, 6, 6, "26", false, "6"}));

TEST(MonthGrid, FebruaryEndingOnSaturdayShowsMarchInScopeout) {
  Style style = DistinctColours(BuiltInStyle(2015, 2, 1024, 768));
  style.SpanFrom = style.SpanTo = 0;
  style.Decoration = 0;
  const auto days = MainDayDraws(LayoutCalendar(style, kNoHolidays), 1);
  ASSERT_EQ(days.size(), 35u);
  for (int i = 0; i < 28; ++i) {
    EXPECT_EQ(days[i].text, std::to_string(i + 1));
    EXPECT_EQ(days[i].color, kDay + i % 7);
  }
  for (int i = 28; i < 35; ++i) {
    EXPECT_EQ(days[i].text, std::to_string(i - 27));
    EXPECT_EQ(days[i].color, kScopeout);
  }
}

// ---- Cell rectangles and rounding --------------------------------------------------------

TEST(CellRects, BuiltInGeometry) {
  Style style = BuiltInStyle(2015, 2, 1024, 768);
  style.SpanFrom = style.SpanTo = 0;
  style.Decoration = 0;
  zeroStart(style);
  const auto days = MainDayDraws(LayoutCalendar(style, kNoHolidays), 1);
  ASSERT_EQ(days.size(), 35u);
  // Origin (8, 8), grid top 8 + 40 = 48; cells 18 px apart, 16 wide (s + 2), 13 high (s - 1).
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 7; ++c) {
      const std::int32_t left = 8 + 18 * c, top = 48 + 18 * r;
      EXPECT_EQ(days[7 * r + c].rect, (PixelRect{left, top, left + 16, top + 13}));
      EXPECT_EQ(days[7 * r + c].flags, kDtCenter);
      EXPECT_EQ(days[7 * r + c].font, 0);
    }
  }
}

// s = 10.5 and t = 11.5 with no gaps and no margins: every rounding is of an exact half, and
// halves go to the even neighbour.
TEST(CellRects, HalvesRoundToEven) {
  Style style = BuiltInStyle(2015, 8, 1024, 768);  // August 2015: 6 rows
  style.Fonts[0].Size = 10.5f;
  style.Fonts[1].Size = 11.5f;
  style.SpaceDayWidth = style.SpaceDayHeight = style.SpaceTitleHeight = 0;
  style.SpaceMonthHeight = 0;
  style.SpaceWidth = style.SpaceHeight = 0;
  style.SpanFrom = style.SpanTo = 0;
  style.Decoration = 0;
  zeroStart(style);
  const CalendarLayout layout = LayoutCalendar(style, kNoHolidays);
  // W = nearest(7 x 10.5) = nearest(73.5) = 74; H = nearest(10.5 x 6 + 11.5) = nearest(74.5)
  // = 74.
  EXPECT_EQ(layout.width, 74);
  EXPECT_EQ(layout.height, 74);
  const auto titles = Titles(layout);
  ASSERT_EQ(titles.size(), 1u);
  // right nearest(6 x 10.5 + 10.5) = nearest(73.5) = 74, bottom nearest(11.5) = 12.
  EXPECT_EQ(titles[0].rect, (PixelRect{0, 0, 74, 12}));
  const auto days = MainDayDraws(layout, 1);
  ASSERT_EQ(days.size(), 42u);
  struct Cell {
    int r, c;
    PixelRect rect;
  };
  // left = nearest(c x 10.5), right = nearest(left + 12.5);
  // top = nearest(12 + r x 10.5), bottom = nearest(top + 9.5).
  const Cell cells[] = {
      {0, 0, {0, 12, 12, 22}},   // 12.5 -> 12, 21.5 -> 22
      {0, 1, {10, 12, 22, 22}},  // 10.5 -> 10, 22.5 -> 22
      {0, 3, {32, 12, 44, 22}},  // 31.5 -> 32, 44.5 -> 44
      {1, 0, {0, 22, 12, 32}},   // 22.5 -> 22, 31.5 -> 32
      {3, 5, {52, 44, 64, 54}},  // 52.5 -> 52, 64.5 -> 64; 43.5 -> 44, 53.5 -> 54
      {5, 6, {63, 64, 76, 74}},  // 63 exactly, 75.5 -> 76; 64.5 -> 64, 73.5 -> 74
  };
  for (const Cell& cell : cells) {
    EXPECT_EQ(days[7 * cell.r + cell.c].rect, cell.rect) << cell.r << "," << cell.c;
  }
}

// (rows - 1) x SpaceDayHeight overflows 32 bits here; it is formed exactly, and the other
// terms bring the height back into range.
TEST(CellRects, IntegerProductsBeyond32BitsAreExact) {
  Style style = BuiltInStyle(2015, 8, 1024, 768);  // 6 rows
  style.SpanFrom = style.SpanTo = 0;
  style.Decoration = 0;
  style.SpaceWidth = style.SpaceHeight = 0;
  zeroStart(style);
  style.SpaceDayHeight = 1 << 30;
  style.SpaceTitleHeight = kInt32Min;
  style.SpaceMonthHeight = kInt32Min;
  const CalendarLayout layout = LayoutCalendar(style, kNoHolidays);
  // 14 x 6 + 5 x 2^30 + (16 - 2^31) - 2^31 = 100 + 2^30.
  EXPECT_EQ(layout.height, 100 + (1 << 30));
}

// ---- Fonts -------------------------------------------------------------------------------

TEST(CalendarFonts, LogFontsFromTheStyle) {
  struct Case {
    float size;
    bool italic, bold;
    std::int32_t height, width, weight;
  };
  const Case cases[] = {
      {14, false, true, 14, 7, 1200},
      {16, true, true, 16, 8, 1200},
      {10.5f, false, false, 10, 5, 400},  // 5.25 -> 5
      {11.5f, true, false, 12, 6, 400},   // 5.75 -> 6
      {13, false, false, 13, 6, 400},     // 6.5 -> 6
      {15, false, false, 15, 8, 400},     // 7.5 -> 8
      {-14, false, false, -14, -7, 400},
      {0.4f, false, false, 0, 0, 400},
      {1e20f, false, false, kInt32Max, kInt32Max, 400},
      {std::numeric_limits<float>::quiet_NaN(), false, false, 0, 0, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const LogFont f = MakeLogFont({"ＭＳ ゴシック", c.size, c.italic, c.bold});
    EXPECT_EQ(f.lfHeight, c.height);
    EXPECT_EQ(f.lfWidth, c.width);
    EXPECT_EQ(f.lfWeight, c.weight);
    EXPECT_EQ(f.lfItalic, c.italic);
    EXPECT_EQ(f.faceName, "ＭＳ ゴシック");
  }
  Style style = BuiltInStyle(2015, 2, 1024, 768);
  style.Fonts[0].Size = 10.5f;
  style.Fonts[1].Size = 11.5f;
  const CalendarLayout layout = LayoutCalendar(style, kNoHolidays);
  EXPECT_EQ(layout.fonts[0], MakeLogFont(style.Fonts[0]));
  EXPECT_EQ(layout.fonts[1], MakeLogFont(style.Fonts[1]));
  EXPECT_EQ(layout.fonts[0].lfHeight, 10);
  EXPECT_EQ(layout.fonts[1].lfWidth, 6);
}

// The LOGFONT field holds 31 bytes in CP932 and a NUL; longer names are cut on a character
// boundary instead of running past the field.
TEST(CalendarFonts, LongFaceNamesAreCutToTheField) {
  const struct {
    std::string name, expected;
  } cases[] = {
      {"ＭＳ ゴシック", "ＭＳ ゴシック"},  // 11 bytes in CP932
      {std::string(31, 'a'), std::string(31, 'a')},
      {std::string(40, 'a'), std::string(31, 'a')},
      // 16 full-width letters are 32 CP932 bytes (48 in UTF-8): 15 fit.
      {"ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰ", "ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯ"},
      // a + 15 full-width letters = 31 bytes: all fit.
      {"aＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯ", "aＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯ"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakeLogFont({c.name, 14, false, false}).faceName, c.expected) << c.name;
  }
}

// ---- Drawing order, decoration and colours -----------------------------------------------

// The draws of one day cell of February 2015 (from the grid's origin, `inner` in): the
// back-colour draws at `offsets` first, then the main one.
void ExpectCellDraws(const CalendarLayout& layout, int cell, std::int32_t inner,
                     const std::vector<std::pair<int, int>>& offsets) {
  const std::size_t perCell = offsets.size() + 1;
  const std::int32_t left = 8 + inner + 18 * (cell % 7), top = 48 + inner + 18 * (cell / 7);
  const std::int32_t weekday = cell % 7;
  const std::string text = std::to_string(cell < 28 ? cell + 1 : cell - 27);
  const bool scopeout = cell >= 28;
  for (std::size_t k = 0; k < perCell; ++k) {
    const TextDraw& d = layout.draws[1 + cell * perCell + k];
    const bool main = k == offsets.size();
    const int dx = main ? 0 : offsets[k].first, dy = main ? 0 : offsets[k].second;
    EXPECT_EQ(d.text, text);
    EXPECT_EQ(d.rect, (PixelRect{left + dx, top + dy, left + dx + 16, top + dy + 13}));
    EXPECT_EQ(d.flags, kDtCenter);
    EXPECT_EQ(d.font, 0);
    const std::int32_t expected = main ? (scopeout ? kScopeout : kDay + weekday)
                                       : (scopeout ? kScopeoutBack : kDayBack + weekday);
    EXPECT_EQ(d.color, expected) << "cell " << cell << " draw " << k;
  }
}

TEST(CalendarDraws, DecorationDrawCountsAndOrder) {
  // February 2015 alone: 35 cells, one title.
  const struct {
    std::int16_t decoration;
    std::vector<std::pair<int, int>> offsets;  // back-colour draws before the main one
  } cases[] = {
      {0, {}},
      {1, {{1, 1}}},
      {2, {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 0}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}},
      {3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.decoration);
    Style style = DistinctColours(BuiltInStyle(2015, 2, 1024, 768));
    style.SpanFrom = style.SpanTo = 0;
    style.Decoration = c.decoration;
    zeroStart(style);
    const CalendarLayout layout = LayoutCalendar(style, kNoHolidays);
    ASSERT_EQ(layout.draws.size(), 1 + 35 * (c.offsets.size() + 1));
    EXPECT_EQ(layout.draws[0].font, 1);
    // Origin of the grid: (8 + inner, 48 + inner).
    const std::int32_t inner = c.decoration == 2 ? 1 : 0;
    for (int cell = 0; cell < 35; ++cell) ExpectCellDraws(layout, cell, inner, c.offsets);
  }
}

TEST(CalendarDraws, HolidayColours) {
  // Saturdays 7 and 14 and Sunday 15 February 2015 are holidays here, and so is Sunday
  // 1 March, which the February grid shows in its last row.
  HolidayTable holidays;
  holidays.Holidays = {
      {"FIX", 2, 7, "七"}, {"FIX", 2, 14, "土"}, {"FIX", 2, 15, "日"}, {"FIX", 3, 1, "三月"}};
  Style style = DistinctColours(BuiltInStyle(2015, 2, 1024, 768));
  style.SpanFrom = -1;
  style.SpanTo = 1;
  style.Decoration = 1;
  const CalendarLayout layout = LayoutCalendar(style, holidays);
  // Per month: draws of the cell whose text is `day`, in the month's own cells or not.
  std::vector<std::vector<TextDraw>> months;
  for (const TextDraw& d : layout.draws) {
    if (d.font == 1) {
      months.emplace_back();
    } else {
      months.back().push_back(d);
    }
  }
  ASSERT_EQ(months.size(), 3u);
  const auto& january = months[0];  // 6 rows from 28 December: cells of 1-7 Feb at the end
  const auto& february = months[1];
  const auto& march = months[2];
  // February: cell 13 is Saturday the 14th, cell 14 Sunday the 15th; the 16th (Monday) is
  // the substitute holiday of the 15th.
  const auto pair = [](const std::vector<TextDraw>& m, int cell) {
    return std::make_pair(m[2 * cell].color, m[2 * cell + 1].color);  // back, main
  };
  EXPECT_EQ(pair(february, 13), std::make_pair(kHolidayBack, kHoliday));
  EXPECT_EQ(pair(february, 14), std::make_pair(kHolidayBack, kHoliday));
  EXPECT_EQ(pair(february, 15), std::make_pair(kHolidayBack, kHoliday));
  EXPECT_EQ(pair(february, 12), std::make_pair(kDayBack + 5, kDay + 5));
  EXPECT_EQ(pair(february, 16), std::make_pair(kDayBack + 2, kDay + 2));
  // Sunday 1 March in the February grid (cell 28) and Monday 2 March: Scopeout wins.
  EXPECT_EQ(february[2 * 28 + 1].text, "1");
  EXPECT_EQ(pair(february, 28), std::make_pair(kScopeoutBack, kScopeout));
  EXPECT_EQ(pair(february, 29), std::make_pair(kScopeoutBack, kScopeout));
  // In March's own grid it is a holiday.
  EXPECT_EQ(march[1].text, "1");
  EXPECT_EQ(pair(march, 0), std::make_pair(kHolidayBack, kHoliday));
  EXPECT_EQ(pair(march, 1), std::make_pair(kHolidayBack, kHoliday));
  // Saturday 7 February: a holiday in February's grid, Scopeout in January's last row.
  EXPECT_EQ(pair(february, 6), std::make_pair(kHolidayBack, kHoliday));
  ASSERT_EQ(january.size(), 2u * 42);
  EXPECT_EQ(january[2 * 41 + 1].text, "7");
  EXPECT_EQ(pair(january, 41), std::make_pair(kScopeoutBack, kScopeout));
}

// ---- The edge test -----------------------------------------------------------------------

// February 2015 alone, no decoration, margins 8, block at (0, 0): cells run from x 8 to
// right 8 + 108 + 16 = 132 (right - 2 = 130) and from y 48 to bottom 48 + 72 + 13 = 133.
struct EdgeCase {
  const char* name;
  std::int32_t boardWidth, boardHeight;
  std::function<void(Style&)> change;
  bool inside;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class EdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeTest, CellsInside) {
  const EdgeCase& c = GetParam();
  Style style = BuiltInStyle(2015, 2, c.boardWidth, c.boardHeight);
  style.SpanFrom = style.SpanTo = 0;
  style.Decoration = 0;
  zeroStart(style);
  if (c.change) c.change(style);
  const CalendarLayout layout = LayoutCalendar(style, kNoHolidays);
  EXPECT_EQ(layout.cellsInside, c.inside);
  EXPECT_FALSE(layout.panel);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, EdgeTest,
    ::testing::Values(
        EdgeCase{"RightEdgeExactly", 130, 768, nullptr, true},
        EdgeCase{"RightEdgeCrossed", 129, 768, nullptr, false},
        EdgeCase{"BottomEdgeExactly", 1024, 133, nullptr, true},
        EdgeCase{"BottomEdgeCrossed", 1024, 132, nullptr, false},
        EdgeCase{"LeftCrossed", 1024, 768, [](Style& s) { s.SpaceWidth = -1; }, false},
        EdgeCase{"LeftAtZero", 1024, 768, [](Style& s) { s.SpaceWidth = 0; }, true},
        // The title band lies above the grid: only the cells count.
        EdgeCase{"TopAtZero", 1024, 768, [](Style& s) { s.SpaceHeight = -40; }, true},
        EdgeCase{"TopCrossed", 1024, 768, [](Style& s) { s.SpaceHeight = -41; }, false},
        // The block (138 wide) hangs over the right edge by its margin only.
        EdgeCase{"MarginAloneCrosses", 130, 133, nullptr, true},
        // The block is placed at the bottom right, its margin and month gap cross nothing.
        EdgeCase{"BuiltInPlacement", 1024, 768,
                 [](Style& s) {
                   s.StartLeft = -1;
                   s.StartTop = -1;
                 },
                 true},
        // Centred on a board that is too small: everything crosses.
        EdgeCase{"CentredTooSmall", 100, 100,
                 [](Style& s) {
                   s.StartLeft = -999;
                   s.StartTop = -999;
                 },
                 false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(EdgeTest, DefaultStyleOnAPhoneBoardHangsOverTheTop) {
  const CalendarLayout layout = LayoutCalendar(BuiltInStyle(2015, 2, 240, 320), kNoHolidays);
  EXPECT_FALSE(layout.cellsInside);
  const CalendarLayout big = LayoutCalendar(BuiltInStyle(2015, 2, 1024, 768), kNoHolidays);
  EXPECT_TRUE(big.cellsInside);
}

TEST(EdgeTest, PanelFollowsPanelPercent) {
  for (int percent : {-1, 0, 1, 100}) {
    Style style = BuiltInStyle(2015, 2, 1024, 768);
    style.PanelPercent = static_cast<std::int16_t>(percent);
    EXPECT_EQ(LayoutCalendar(style, kNoHolidays).panel, percent > 0) << percent;
  }
  // No month drawn: the block is still measured, placed and panelled.
  Style style = BuiltInStyle(2015, 2, 1024, 768);
  style.SpanFrom = 1;
  style.SpanTo = -1;
  style.PanelPercent = 50;
  const CalendarLayout layout = LayoutCalendar(style, kNoHolidays);
  EXPECT_TRUE(layout.panel);
  EXPECT_TRUE(layout.cellsInside);
  EXPECT_TRUE(layout.draws.empty());
}

// ---- Styles whose numbers make no sense --------------------------------------------------

struct AbsurdCase {
  const char* name;
  std::function<void(Style&)> change;
};

void PrintTo(const AbsurdCase& c, std::ostream* os) { *os << c.name; }

class AbsurdStyle : public ::testing::TestWithParam<AbsurdCase> {};

TEST_P(AbsurdStyle, LayoutStaysBounded) {
  Style style = BuiltInStyle(2026, 12, 1920, 1080);
  GetParam().change(style);
  const auto start = std::chrono::steady_clock::now();
  const CalendarLayout layout = LayoutCalendar(style, kNoHolidays);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // A title and up to ten draws for each of 42 cells, for every month that gets draws.
  EXPECT_LE(layout.draws.size(), static_cast<std::size_t>(kMaxDrawnMonths * (1 + 42 * 10)));
  EXPECT_LT(elapsed, test::kHangDeadline);
  for (const TextDraw& d : layout.draws) {
    ASSERT_FALSE(d.text.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layout, AbsurdStyle,
    ::testing::Values(
        AbsurdCase{"HugeFont",
                   [](Style& s) {
                     s.Fonts[0].Size = 1e6f;
                     s.Fonts[1].Size = 1e6f;
                   }},
        AbsurdCase{"LargestFloat",
                   [](Style& s) {
                     s.Fonts[0].Size = std::numeric_limits<float>::max();
                     s.Fonts[1].Size = -std::numeric_limits<float>::max();
                   }},
        AbsurdCase{"InfiniteAndNaN",
                   [](Style& s) {
                     s.Fonts[0].Size = std::numeric_limits<float>::infinity();
                     s.Fonts[1].Size = std::numeric_limits<float>::quiet_NaN();
                   }},
        AbsurdCase{"NaNDetail",
                   [](Style& s) { s.Fonts[0].Size = std::numeric_limits<float>::quiet_NaN(); }},
        AbsurdCase{"FullSpanStacked",
                   [](Style& s) {
                     s.SpanFrom = -32768;
                     s.SpanTo = 32767;
                   }},
        AbsurdCase{"FullSpanSideBySide",
                   [](Style& s) {
                     s.SpanFrom = -32768;
                     s.SpanTo = 32767;
                     s.Direction = false;
                   }},
        // Every month on the same spot, all of them on the board.
        AbsurdCase{"FullSpanOnOneSpot",
                   [](Style& s) {
                     s.SpanFrom = -32768;
                     s.SpanTo = 32767;
                     s.Fonts[0].Size = s.Fonts[1].Size = 0.001f;
                     s.SpaceDayWidth = s.SpaceDayHeight = s.SpaceTitleHeight = 0;
                     s.SpaceMonthHeight = 0;
                     s.StartLeft = s.StartTop = 10;
                     s.Decoration = 2;
                   }},
        AbsurdCase{"Int32Span",
                   [](Style& s) {
                     s.SpanFrom = kInt32Min;
                     s.SpanTo = kInt32Max;
                   }},
        AbsurdCase{"HugeGaps",
                   [](Style& s) {
                     s.SpaceDayWidth = s.SpaceDayHeight = kInt32Max;
                     s.SpaceTitleHeight = s.SpaceMonthHeight = s.SpaceMonthWidth = kInt32Max;
                     s.SpaceWidth = s.SpaceHeight = kInt32Max;
                   }},
        AbsurdCase{"NegativeGaps",
                   [](Style& s) {
                     s.SpaceDayWidth = s.SpaceDayHeight = kInt32Min;
                     s.SpaceTitleHeight = s.SpaceMonthHeight = s.SpaceMonthWidth = kInt32Min;
                     s.SpaceWidth = s.SpaceHeight = kInt32Min;
                     s.SpanFrom = -32768;
                     s.SpanTo = 32767;
                   }},
        AbsurdCase{"ExtremeStarts",
                   [](Style& s) {
                     s.StartLeft = kInt32Max;
                     s.StartTop = kInt32Min;
                     s.BoardWidth = kInt32Min;
                     s.BoardHeight = kInt32Max;
                   }},
        AbsurdCase{"ExtremeBaseMonth",
                   [](Style& s) {
                     s.Year = kInt32Max;
                     s.Month = kInt32Min;
                     s.SpanFrom = kInt32Min;
                     s.SpanTo = kInt32Max;
                   }},
        AbsurdCase{"EmptyBoard",
                   [](Style& s) {
                     s.BoardWidth = 0;
                     s.BoardHeight = -5;
                   }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(AbsurdStyle, FullSpanIsMeasuredWhole) {
  // 65536 months side by side, each 136 px: the block is measured whole even though only
  // the months on the board get draws.
  Style style = BuiltInStyle(2026, 12, 1920, 1080);
  style.SpanFrom = -32768;
  style.SpanTo = 32767;
  style.Direction = false;
  const CalendarLayout layout = LayoutCalendar(style, kNoHolidays);
  EXPECT_EQ(layout.width, 65536 * 136 + 17);
  EXPECT_EQ(layout.left, 1920 - layout.width - 1);
  EXPECT_FALSE(layout.cellsInside);
  // Only the last few months reach the board (1920 / 136 < 15).
  const auto titles = Titles(layout);
  EXPECT_GT(titles.size(), 0u);
  EXPECT_LE(titles.size(), 16u);
  EXPECT_EQ(titles.back().text, "4757/7");  // December 2026 + 32767 months
}

TEST(AbsurdStyle, MonthsOnTheBoardAreCapped) {
  Style style = BuiltInStyle(2026, 12, 1920, 1080);
  style.SpanFrom = 0;
  style.SpanTo = 999;
  style.Fonts[0].Size = style.Fonts[1].Size = 0.001f;
  style.SpaceDayWidth = style.SpaceDayHeight = style.SpaceTitleHeight = 0;
  style.SpaceMonthHeight = 0;
  style.Decoration = 0;
  zeroStart(style);
  const CalendarLayout layout = LayoutCalendar(style, kNoHolidays);
  EXPECT_EQ(Titles(layout).size(), static_cast<std::size_t>(kMaxDrawnMonths));
  EXPECT_TRUE(layout.cellsInside);
}

}  // namespace
}  // namespace morvi

namespace morvi {
namespace {

// The main draw of day `day` of the base month (the month whose title is `title`).
const TextDraw* DayDraw(const CalendarLayout& layout, const std::string& title, int day) {
  for (const MonthArea& m : layout.months) {
    if (layout.draws[m.texts[0]].text != title) continue;
    bool inMonth = false;
    for (std::size_t i = 1; i < m.texts.size(); ++i) {
      const TextDraw& d = layout.draws[m.texts[i]];
      if (d.text == "1") inMonth = !inMonth;  // the month's first day, then the next month's
      if (inMonth && d.text == std::to_string(day)) return &d;
    }
  }
  return nullptr;
}

// Today's mark: a frame one pixel outside its number's rectangle, or the rectangle filled, on
// the base month's today alone (not on the same date of the months around it).
TEST(TodayMark, FramesOrFillsTodaysCellOnly) {
  for (const int mark : {0, 1, 2, 3}) {
    SCOPED_TRACE(mark);
    Style s = BuiltInStyle(2015, 2, 1024, 768);
    s.Day = 12;
    s.TodayMark = static_cast<std::int16_t>(mark);
    s.TodayColor = 0x00D7FF;
    const CalendarLayout layout = LayoutCalendar(s, HolidayTable{});
    const TextDraw* today = DayDraw(layout, "2015/2", 12);
    ASSERT_NE(today, nullptr);
    const PixelRect box{today->rect.left - 1, today->rect.top - 1, today->rect.right + 1,
                        today->rect.bottom + 1};
    if (mark == 1) {
      ASSERT_EQ(layout.fills.size(), 4u);
      for (const FillDraw& f : layout.fills) {
        EXPECT_EQ(f.color, 0x00D7FF);
        EXPECT_TRUE(f.rect.left >= box.left && f.rect.right <= box.right && f.rect.top >= box.top &&
                    f.rect.bottom <= box.bottom);
        // On the edge: the frame leaves the number's own rectangle free.
        EXPECT_FALSE(f.rect.left > today->rect.left && f.rect.right < today->rect.right &&
                     f.rect.top > today->rect.top && f.rect.bottom < today->rect.bottom);
      }
      EXPECT_EQ(layout.fills[0].rect, (PixelRect{box.left, box.top, box.right, box.top + 1}));
    } else if (mark == 2) {
      ASSERT_EQ(layout.fills.size(), 1u);
      EXPECT_EQ(layout.fills[0].rect, box);
    } else {
      EXPECT_TRUE(layout.fills.empty());
    }
  }
  // Today outside the months shown, or no day: nothing.
  Style s = BuiltInStyle(2015, 2, 1024, 768);
  s.TodayMark = 1;
  EXPECT_TRUE(LayoutCalendar(s, HolidayTable{}).fills.empty());
}

// The weekday row adds its height to every month, in one place: the block grows by it per
// month stacked and once side by side, and the rows move down by it.
TEST(WeekdayHeader, TakesItsHeightInTheBlockAndPushesTheRowsDown) {
  for (const bool stacked : {true, false}) {
    SCOPED_TRACE(stacked);
    Style s = BuiltInStyle(2015, 2, 1024, 768);
    s.Direction = stacked;
    s.HeaderFont = {"ＭＳ ゴシック", 12, false, true};
    s.SpaceHeaderHeight = 4;
    const CalendarLayout plain = LayoutCalendar(s, HolidayTable{});
    s.Header = true;
    const CalendarLayout header = LayoutCalendar(s, HolidayTable{});
    EXPECT_EQ(header.height - plain.height, stacked ? 3 * 16 : 16);
    EXPECT_EQ(header.width, plain.width);
    // Under its own title, the first day lies 16 px lower; the title keeps its band.
    auto belowTitle = [](const CalendarLayout& l) {
      const TextDraw* day = DayDraw(l, "2015/2", 1);
      for (const MonthArea& m : l.months)
        if (l.draws[m.texts[0]].text == "2015/2" && day) {
          const PixelRect& title = l.draws[m.texts[0]].rect;
          EXPECT_EQ(title.bottom - title.top, 16 + 24);
          return day->rect.top - title.top;
        }
      ADD_FAILURE() << "no February";
      return 0;
    };
    EXPECT_EQ(belowTitle(header) - belowTitle(plain), 16);
  }
  // A name larger than the numbers is drawn at their size.
  Style s = BuiltInStyle(2015, 2, 1024, 768);
  s.Header = true;
  s.HeaderFont = {"ＭＳ ゴシック", 40, false, true};
  const CalendarLayout layout = LayoutCalendar(s, HolidayTable{});
  EXPECT_EQ(layout.fonts[2], MakeLogFont({"ＭＳ ゴシック", 14, false, true}));
}

}  // namespace
}  // namespace morvi
