// The calendar at a monitor's scale: every length of the style scaled once, the rest kept,
// and the shipped styles on a 2x (1.25x, 1.5x) board the 1x calendar scaled.

#include "compose/calendar_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <set>
#include <string>

#include "compose/calendar.h"
#include "tests/support/shipped_styles.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using namespace std::chrono;
constexpr year_month_day kToday{year{2026}, May, day{15}};

// Every numeric key 0 but `key`, which is `value`.
Style LoadWithOnly(const test::TempDir& dir, const StyleKeyName& only, const std::string& value) {
  std::string text;
  std::string section;
  for (const StyleKeyName& k : StyleKeyNames()) {
    if (!k.numeric) continue;
    if (k.section != section) text += "[" + (section = k.section) + "]\n";
    text += k.key + "=" + (k.section == only.section && k.key == only.key ? value : "0") + "\n";
  }
  const std::filesystem::path file = dir / "only.style";
  test::WriteFile(file, text);
  Style style;
  LoadStyle(file, style, kToday);
  return style;
}

// Which keys are lengths is a decision: a key that is neither listed here fails, so that a
// new key is not left at 1x unnoticed.
TEST(ScaledStyle, ScalesEveryLengthKeyAndNothingElse) {
  const std::set<std::string> lengths{
      "DetailFont/Size",         "TitleFont/Size",          "HeaderFont/Size",
      "Layout/SpaceMonthHeight", "Layout/SpaceMonthWidth",  "Layout/SpaceDayHeight",
      "Layout/SpaceDayWidth",    "Layout/SpaceTitleHeight", "Layout/StartLeft",
      "Layout/StartTop",         "Layout/SpaceWidth",       "Layout/SpaceHeight",
      "Layout/SpaceHeaderHeight"};
  const std::set<std::string> others{"Layout/Direction", "Layout/BackColor", "Layout/Decoration",
                                     "Layout/Header",    "Layout/TodayMark", "Span/From",
                                     "Span/To"};
  test::TempDir dir;
  for (const StyleKeyName& k : StyleKeyNames()) {
    if (!k.numeric) continue;
    const std::string name = k.section + "/" + k.key;
    SCOPED_TRACE(name);
    const bool length = lengths.count(name) > 0;
    if (!length && !others.count(name) && k.section != "Color" && !k.key.ends_with("Italic") &&
        !k.key.ends_with("Bold")) {
      ADD_FAILURE() << "say whether " << name << " is a length";
      continue;
    }
    const Style seven = LoadWithOnly(dir, k, "7");
    // Both scales round to a pixel of 2 for the fixed gaps.
    auto withPixel2 = [](Style style) {
      style.pixel = 2;
      return style;
    };
    EXPECT_EQ(ScaledStyle(seven, 2), withPixel2(length ? LoadWithOnly(dir, k, "14") : seven));
    EXPECT_EQ(ScaledStyle(seven, 1.5), withPixel2(length ? LoadWithOnly(dir, k, "10.5") : seven));
    EXPECT_EQ(ScaledStyle(seven, 1), seven);
  }
}

TEST(ScaledStyle, RoundsEachLengthOnceAndKeepsTheSpecialStarts) {
  Style style;
  LoadStyle(test::SourceDataDir() / "basic.style", style, kToday);
  style.SpaceDayWidth = 5;
  style.SpaceDayHeight = 3;
  style.StartLeft = -999;
  style.StartTop = -1;
  style.Fonts[0].Size = 14.5f;
  struct Case {
    double scale;
    std::int32_t dayWidth, dayHeight;  // 5 and 3 scaled, to the nearest, halves to even
    float size;
  };
  for (const Case& c : {Case{1.25, 6, 4, 18.125f}, Case{1.5, 8, 4, 21.75f},
                        Case{1.75, 9, 5, 25.375f}, Case{2, 10, 6, 29}, Case{0.5, 2, 2, 7.25f}}) {
    SCOPED_TRACE(c.scale);
    const Style scaled = ScaledStyle(style, c.scale);
    EXPECT_EQ(scaled.SpaceDayWidth, c.dayWidth);
    EXPECT_EQ(scaled.SpaceDayHeight, c.dayHeight);
    EXPECT_EQ(scaled.Fonts[0].Size, c.size);
    EXPECT_EQ(scaled.StartLeft, -999);
    EXPECT_EQ(scaled.StartTop, -1);
  }
  // The fixed one-pixel gaps: the scale to the nearest whole pixel, a half to even, at least 1.
  for (const auto& [scale, pixel] :
       {std::pair{0.5, 1}, std::pair{1.25, 1}, std::pair{1.5, 2}, std::pair{1.75, 2},
        std::pair{2.5, 2}, std::pair{3.5, 4}, std::pair{8.0, 8}}) {
    SCOPED_TRACE(scale);
    EXPECT_EQ(ScaledStyle(style, scale).pixel, pixel);
    EXPECT_EQ(ScaledLengths(style, scale).pixel, 1);  // a shrunk calendar keeps its monitor's
  }
  // No monitor's scale: the style as it is.
  for (double scale : {0.0, -2.0, 0.1, 9.0, std::nan(""), HUGE_VAL})
    EXPECT_EQ(ScaledStyle(style, scale), style);
  // Lengths beyond any board stay numbers.
  style.SpaceWidth = 2'000'000'000;
  style.Fonts[1].Size = 3e38f;
  const Style huge = ScaledStyle(style, 8);
  EXPECT_EQ(huge.SpaceWidth, 2'147'483'647);
  EXPECT_TRUE(std::isfinite(huge.Fonts[1].Size));
}

std::int64_t Deviation(const PixelRect& scaled, const PixelRect& plain, double scale) {
  auto off = [&](std::int32_t a, std::int32_t b) {
    return static_cast<std::int64_t>(std::ceil(std::abs(a - b * scale)));
  };
  return std::max({off(scaled.left, plain.left), off(scaled.top, plain.top),
                   off(scaled.right, plain.right), off(scaled.bottom, plain.bottom)});
}

// On a board `scale` times as large, the calendar at that scale is the 1x calendar scaled:
// the same texts, each rectangle near the 1x one times the scale. At 2x every length is
// exact, the fixed one-pixel gaps too (the edge's pixel, a day cell's +2 and -1, the shadow's
// and the outline's pixel): only the halving that centres a block truncates, 1 px. At a
// fractional scale each length is also rounded by up to half a pixel, summed along a column
// of three months of six rows, and those gaps are the scale rounded: 4 + 9.
TEST(ScaledCalendar, ShippedStylesAtTwiceAndFractionalScalesAreTheOneXCalendarScaled) {
  const HolidayTable holidays;
  for (const test::Shipped& sh : test::kShipped) {
    Style plain;
    LoadStyle(test::SourceDataDir() / sh.file, plain, kToday);
    plain.BoardWidth = sh.boardWidth;
    plain.BoardHeight = sh.boardHeight;
    const CalendarLayout one = LayoutCalendar(plain, holidays);
    for (double scale : {1.25, 1.5, 2.0}) {
      SCOPED_TRACE(std::string(sh.file) + " at " + std::to_string(scale));
      Style style = ScaledStyle(plain, scale);
      style.BoardWidth = static_cast<std::int32_t>(std::lround(sh.boardWidth * scale));
      style.BoardHeight = static_cast<std::int32_t>(std::lround(sh.boardHeight * scale));
      const CalendarLayout scaled = LayoutCalendar(style, holidays);
      EXPECT_TRUE(scaled.cellsInside);
      const std::int64_t tolerance = scale == 2.0 ? 1 : 13;
      EXPECT_LE(Deviation({scaled.left, scaled.top, scaled.left + scaled.width,
                           scaled.top + scaled.height},
                          {one.left, one.top, one.left + one.width, one.top + one.height}, scale),
                tolerance);
      ASSERT_EQ(scaled.draws.size(), one.draws.size());
      std::int64_t worst = 0;
      for (std::size_t i = 0; i < one.draws.size(); ++i) {
        EXPECT_EQ(scaled.draws[i].text, one.draws[i].text);
        worst = std::max(worst, Deviation(scaled.draws[i].rect, one.draws[i].rect, scale));
      }
      EXPECT_LE(worst, tolerance);
      RecordProperty(std::string(sh.file) + "@" + std::to_string(scale), std::to_string(worst));
      std::cout << sh.file << " @" << scale << ": worst " << worst << " px\n";
    }
  }
}

}  // namespace
}  // namespace morvi
