// The calendar on a portrait board: centred in the band that a picture whose ratio is kept
// leaves black, shrunk a little where it would not fit; everywhere else where the style puts
// it, exactly as before. And the fixed one-pixel gaps at a monitor's scale.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "compose/calendar.h"
#include "compose/calendar_scale.h"
#include "compose/placement.h"
#include "holidays/holiday_table.h"
#include "profiles/style.h"
#include "tests/support/shipped_styles.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using namespace std::chrono;

// Base month February 2015: January has 6 week rows, February and March 5.
constexpr year_month_day kToday{year{2015}, February, day{15}};
const HolidayTable kNoHolidays;

const char* FitName(PictureFit fit) {
  switch (fit) {
    case PictureFit::Stretch:
      return "stretch";
    case PictureFit::KeepRatio:
      return "keep-ratio";
    case PictureFit::Fill:
      return "fill";
  }
  return "?";
}

// A shipped style on a board at a monitor's scale, the picture placed as the drop places it
// (no picture: its place not known).
Style StyleOnBoard(const Style& loaded, std::int32_t width, std::int32_t height, double scale,
                   std::int32_t pictureWidth = 0, std::int32_t pictureHeight = 0,
                   PictureFit fit = PictureFit::KeepRatio, std::int16_t drawPoint = 0) {
  Style style = loaded;
  style.BoardWidth = width;
  style.BoardHeight = height;
  if (pictureWidth > 0)
    style.picture = PlacementRect(width, height, pictureWidth, pictureHeight, fit, drawPoint);
  return ScaledStyle(style, scale);
}

Style Shipped(const char* file) {
  Style style;
  LoadStyle(test::SourceDataDir() / file, style, kToday);
  return style;
}

void ExpectSameLayout(const CalendarLayout& a, const CalendarLayout& b) {
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.panel, b.panel);
  EXPECT_EQ(a.cellsInside, b.cellsInside);
  EXPECT_EQ(a.fonts, b.fonts);
  EXPECT_EQ(a.fills, b.fills);
  EXPECT_EQ(a.months, b.months);
  EXPECT_TRUE(a.draws == b.draws);
}

bool Inside(const PixelRect& inner, const PixelRect& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

PixelRect BlockRect(const CalendarLayout& layout) {
  return {layout.left, layout.top, layout.left + layout.width, layout.top + layout.height};
}

// ---- The table ---------------------------------------------------------------------------
//
// basic.style is the built-in style: stacked, a month 122 px wide and 18 rows + 50 px high,
// the three months 158 + 140 + 140 = 438 px, plus 1 for the shadow and 2 x 8 of margins:
// 139 x 455. mobile.style shows February alone: 7 x 14 + 6 x 6 = 134 wide, 5 x 14 + 4 x 3 +
// 16 + 6 = 104 high, plus 1 and 2 x 8 (2 x 6): 151 x 117. side.style: three months of
// 7 x 16 + 6 x 6 + 24 = 172 side by side, 6 rows high: 549 x 167.
struct BoardCase {
  std::int32_t width, height;
  double scale;
};

struct PhotoCase {
  std::int32_t width, height;
  PictureFit fit;
  std::int16_t drawPoint;
};

struct PortraitCase {
  const char* name;
  const char* style;
  BoardCase board;
  PhotoCase photo;
  PixelRect block;  // left, top, right, bottom
};

void PrintTo(const PortraitCase& c, std::ostream* os) { *os << c.name; }

class PortraitLayout : public ::testing::TestWithParam<PortraitCase> {};

bool Overlap(const PixelRect& a, const PixelRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_P(PortraitLayout, BlockLiesWhereTheRulesSay) {
  const PortraitCase& c = GetParam();
  const Style loaded = Shipped(c.style);
  const Style style = StyleOnBoard(loaded, c.board.width, c.board.height, c.board.scale,
                                   c.photo.width, c.photo.height, c.photo.fit, c.photo.drawPoint);
  const CalendarLayout layout = LayoutCalendar(style, kNoHolidays);
  EXPECT_EQ(BlockRect(layout), c.block);
  // The fonts are the style's: nothing here needed shrinking.
  const float size = StyleOnBoard(loaded, 1, 1, c.board.scale).Fonts[0].Size;
  EXPECT_EQ(layout.fonts[0].lfHeight, static_cast<std::int32_t>(std::nearbyint(size)));
  // In the band, no text lies on the picture.
  const std::optional<PixelRect> band = PictureBand(style);
  if (!band || !Inside(c.block, *band)) return;
  for (const TextDraw& d : layout.draws) EXPECT_FALSE(Overlap(d.rect, style.picture)) << d.text;
}

constexpr PictureFit kKeep = PictureFit::KeepRatio;
constexpr BoardCase kPhone{1080, 1920, 1}, kMobile{240, 320, 1};
constexpr PhotoCase kTopPhoto{4000, 3000, kKeep, 0}, kMobilePhoto{1024, 768, kKeep, 0};

INSTANTIATE_TEST_SUITE_P(
    Boards, PortraitLayout,
    ::testing::Values(
        // 1080 x 1920: a 4:3 photo is 1080 x 810 at the top, the band 1110 rows below it;
        // left = (1080 - 139) / 2 = 470, top = 810 + (1110 - 455) / 2 = 1137.
        PortraitCase{"Phone4by3Top", "basic.style", kPhone, kTopPhoto, {470, 1137, 609, 1592}},
        // Anchored at the bottom (2) the photo is at rows 1110..1919, the band above it.
        PortraitCase{
            "Phone4by3Bottom", "basic.style", kPhone, {4000, 3000, kKeep, 2}, {470, 327, 609, 782}},
        // A photo taller than the board: 640 x 1920 at the left, the band 440 px to its right;
        // left = 640 + (440 - 139) / 2 = 790, top = (1920 - 455) / 2 = 732.
        PortraitCase{"PhoneTallPhotoLeft",
                     "basic.style",
                     kPhone,
                     {1000, 3000, kKeep, 0},
                     {790, 732, 929, 1187}},
        PortraitCase{"PhoneTallPhotoRight",
                     "basic.style",
                     kPhone,
                     {1000, 3000, kKeep, 1},
                     {150, 732, 289, 1187}},
        // Stretched or filled the photo covers the board: against the bottom-right corner,
        // a pixel clear, as on any board: 1080 - 139 - 1 = 940, 1920 - 455 - 1 = 1464.
        PortraitCase{"PhoneStretched",
                     "basic.style",
                     kPhone,
                     {4000, 3000, PictureFit::Stretch, 0},
                     {940, 1464, 1079, 1919}},
        PortraitCase{"PhoneFilled",
                     "basic.style",
                     kPhone,
                     {4000, 3000, PictureFit::Fill, 0},
                     {940, 1464, 1079, 1919}},
        // A photo of the board's own shape leaves no band.
        PortraitCase{
            "PhoneSameShape", "basic.style", kPhone, {540, 960, kKeep, 0}, {940, 1464, 1079, 1919}},
        // 240 x 320: the photo is 240 x 180, the band 140 rows: mobile.style's 151 x 117 at
        // ((240 - 151) / 2, 180 + (140 - 117) / 2) = (44, 191), instead of its own (44, 202),
        // which would cover the photo's last rows.
        PortraitCase{"Mobile4by3Top", "mobile.style", kMobile, kMobilePhoto, {44, 191, 195, 308}},
        PortraitCase{
            "Mobile4by3Bottom", "mobile.style", kMobile, {1024, 768, kKeep, 2}, {44, 11, 195, 128}},
        // Three stacked months (455 rows) or side by side (549 columns) would have to shrink to
        // 31 % or 44 % of their size: they stay where their style puts them.
        PortraitCase{
            "MobileBoardBasicStyle", "basic.style", kMobile, kMobilePhoto, {100, -136, 239, 319}},
        PortraitCase{
            "MobileBoardSideStyle", "side.style", kMobile, kMobilePhoto, {-154, 152, 395, 319}},
        // 1200 x 1920 at 2x: the block twice the size, 2 x 122 + 2 + 2 x 16 = 278 by
        // 2 x 438 + 2 + 2 x 16 = 910, in the band of 1020 rows below the 1200 x 900 photo.
        PortraitCase{"Tablet2x", "basic.style", {1200, 1920, 2}, kTopPhoto, {461, 955, 739, 1865}},
        // Landscape and square boards keep the style's place whatever band the photo leaves:
        // (1920 - 140, 1080 - 456) beside a 1440 x 1080 photo, (1000 - 140, 1000 - 456) below
        // a 1000 x 750 one.
        PortraitCase{
            "LandscapeControl", "basic.style", {1920, 1080, 1}, kTopPhoto, {1780, 624, 1919, 1079}},
        PortraitCase{
            "SquareControl", "basic.style", {1000, 1000, 1}, kTopPhoto, {860, 544, 999, 999}}));

// A block a little too tall for its band is shrunk to fit, no more than needed, its texts
// still the same: large4k.style (1151 rows) in the 1110 rows below a 4:3 photo.
TEST(PortraitLayout, ABlockTooLargeForTheBandIsShrunkToFit) {
  const Style large = Shipped("large4k.style");
  const Style style = StyleOnBoard(large, 1080, 1920, 1, 4000, 3000);
  const CalendarLayout layout = LayoutCalendar(style, kNoHolidays);
  const CalendarLayout own = LayoutCalendar(StyleOnBoard(large, 1080, 1920, 1), kNoHolidays);
  ASSERT_EQ(own.height, 1151);
  const PixelRect band{0, 810, 1080, 1920};
  ASSERT_EQ(PictureBand(style), band);
  EXPECT_TRUE(Inside(BlockRect(layout), band));
  EXPECT_GE(layout.height, 1110 - 8);  // it fills the band but for rounding
  EXPECT_EQ(layout.top - 810, 1920 - layout.top - layout.height);
  EXPECT_LT(layout.fonts[0].lfHeight, 40);
  EXPECT_GE(layout.fonts[0].lfHeight, 37);
  ASSERT_EQ(layout.draws.size(), own.draws.size());
  for (std::size_t i = 0; i < own.draws.size(); ++i)
    EXPECT_EQ(layout.draws[i].text, own.draws[i].text);
  EXPECT_TRUE(layout.cellsInside);
}

// The mobile preset's style fits the band of every usual photo shape on the 240 x 320 board in
// every month, of 5 week rows or of 6, at its own size.
TEST(PortraitLayout, TheMobileStyleFitsThePhonesBandInEveryMonth) {
  for (int m = 0; m < 24; ++m) {
    const year_month_day today = (year_month{year{2026}, January} + months{m}) / 15;
    Style loaded;
    LoadStyle(test::SourceDataDir() / "mobile.style", loaded, today);
    for (const auto& [width, height] : {std::pair{4, 3}, std::pair{3, 2}, std::pair{16, 9}})
      for (const std::int16_t anchor : {std::int16_t{0}, std::int16_t{2}}) {
        SCOPED_TRACE(std::to_string(m) + " " + std::to_string(width) + ":" +
                     std::to_string(height) + " anchor " + std::to_string(anchor));
        const Style style = StyleOnBoard(loaded, 240, 320, 1, width, height, kKeep, anchor);
        const CalendarLayout layout = LayoutCalendar(style, kNoHolidays);
        ASSERT_TRUE(PictureBand(style));
        EXPECT_TRUE(Inside(BlockRect(layout), *PictureBand(style)));
        EXPECT_EQ(layout.fonts[0].lfHeight, 14);
        EXPECT_TRUE(layout.cellsInside);
      }
  }
}

TEST(PictureBand, TheStripBesideThePictureOnAPortraitBoardOnly) {
  Style style;
  style.BoardWidth = 100;
  style.BoardHeight = 200;
  EXPECT_EQ(PictureBand(style), std::nullopt);  // not known
  style.picture = {0, 0, 100, 75};
  EXPECT_EQ(PictureBand(style), (PixelRect{0, 75, 100, 200}));
  style.picture = {0, 125, 100, 200};
  EXPECT_EQ(PictureBand(style), (PixelRect{0, 0, 100, 125}));
  style.picture = {40, 0, 100, 200};
  EXPECT_EQ(PictureBand(style), (PixelRect{0, 0, 40, 200}));
  // A picture covering the board, past its edges too (filled), leaves none.
  style.picture = {0, 0, 100, 200};
  EXPECT_EQ(PictureBand(style), std::nullopt);
  style.picture = {-50, 0, 150, 200};
  EXPECT_EQ(PictureBand(style), std::nullopt);
  // The largest of several.
  style.picture = {10, 20, 90, 150};
  EXPECT_EQ(PictureBand(style), (PixelRect{0, 150, 100, 200}));
  // An empty picture says nothing of its place.
  style.picture = {0, 0, 100, 0};
  EXPECT_EQ(PictureBand(style), std::nullopt);
  // Square and landscape boards have none.
  style.picture = {0, 0, 100, 75};
  style.BoardHeight = 100;
  EXPECT_EQ(PictureBand(style), std::nullopt);
  style.BoardHeight = 80;
  EXPECT_EQ(PictureBand(style), std::nullopt);
}

// ---- The matrix --------------------------------------------------------------------------

struct MatrixCount {
  int inBand = 0, kept = 0;
};

// One case of the matrix below: the layout with the picture's place against the one without.
void ExpectBandOrOwnPlace(const Style& loaded, const BoardCase& b, const PhotoCase& photo,
                          MatrixCount& count) {
  const Style own = StyleOnBoard(loaded, b.width, b.height, b.scale);
  const Style style = StyleOnBoard(loaded, b.width, b.height, b.scale, photo.width, photo.height,
                                   photo.fit, photo.drawPoint);
  const CalendarLayout plain = LayoutCalendar(own, kNoHolidays);
  const CalendarLayout layout = LayoutCalendar(style, kNoHolidays);
  const std::optional<PixelRect> band = PictureBand(style);
  if (b.height <= b.width || photo.fit != PictureFit::KeepRatio) {
    ASSERT_FALSE(band);
  }
  if (!band || !Inside(BlockRect(layout), *band)) {
    ExpectSameLayout(layout, plain);
    if (band) {
      EXPECT_FALSE(plain.width * 0.8 <= band->right - band->left &&
                   plain.height * 0.8 <= band->bottom - band->top);
    }
    ++count.kept;
    return;
  }
  ++count.inBand;
  EXPECT_LE(std::abs((layout.left - band->left) - (band->right - layout.left - layout.width)), 1);
  EXPECT_LE(std::abs((layout.top - band->top) - (band->bottom - layout.top - layout.height)), 1);
  EXPECT_TRUE(layout.cellsInside);
  for (const TextDraw& d : layout.draws) {
    EXPECT_TRUE(Inside(d.rect, BlockRect(layout))) << d.text;
    EXPECT_FALSE(Overlap(d.rect, style.picture)) << d.text;
  }
  for (std::size_t f = 0; f < 2; ++f) {
    EXPECT_LE(layout.fonts[f].lfHeight, plain.fonts[f].lfHeight);
    EXPECT_GE(layout.fonts[f].lfHeight, std::floor(plain.fonts[f].lfHeight * 0.75));
  }
  EXPECT_EQ(layout.draws.size(), plain.draws.size());
}

// Every shipped style on portrait, square and landscape boards, from tiny to 8K, at 1x and
// monitor scales, with photos of every shape, each fit and anchor: on a landscape or square
// board, stretched or filled, the layout is the very one without the picture's place; on a
// portrait board with the ratio kept it is either centred in the band, on the board, off
// the picture, its fonts shrunk by at most a quarter, or (only when even 80 % of the block
// would not fit) again the very layout without the picture's place.
TEST(PortraitLayout, EveryStyleBoardPhotoFitAndAnchor) {
  const BoardCase boards[] = {{1080, 1920, 1}, {240, 320, 1},   {1200, 1920, 2}, {720, 1280, 1.5},
                              {1440, 2560, 3}, {2160, 3840, 1}, {600, 601, 1},   {1, 2, 1},
                              {4320, 7680, 2}, {1000, 1000, 1}, {1920, 1080, 1}, {320, 240, 1}};
  const std::pair<std::int32_t, std::int32_t> photos[] = {
      {4000, 3000}, {3000, 2000}, {1920, 1080}, {500, 500}, {3000, 4000},
      {1080, 1920}, {1000, 3000}, {3000, 1000}, {1, 1},     {10000, 1}};
  MatrixCount count;
  for (const test::Shipped& sh : test::kShipped) {
    const Style loaded = Shipped(sh.file);
    for (const BoardCase& b : boards)
      for (const auto& [width, height] : photos)
        for (const PictureFit fit : {PictureFit::Stretch, PictureFit::KeepRatio, PictureFit::Fill})
          for (std::int16_t anchor = 0; anchor < 4; ++anchor) {
            SCOPED_TRACE(std::string(sh.file) + " " + std::to_string(b.width) + "x" +
                         std::to_string(b.height) + "@" + std::to_string(b.scale) + " photo " +
                         std::to_string(width) + "x" + std::to_string(height) + " " + FitName(fit) +
                         " anchor " + std::to_string(anchor));
            ExpectBandOrOwnPlace(loaded, b, {width, height, fit, anchor}, count);
          }
  }
  RecordProperty("in the band", count.inBand);
  RecordProperty("where the style says", count.kept);
  EXPECT_GT(count.inBand, 1000);
}

// ---- The fixed gaps at a monitor's scale ----------------------------------------------------

PixelRect Twice(const PixelRect& r) { return {2 * r.left, 2 * r.top, 2 * r.right, 2 * r.bottom}; }

void ExpectDoubled(const CalendarLayout& one, const CalendarLayout& two) {
  EXPECT_EQ(BlockRect(two), Twice(BlockRect(one)));
  EXPECT_EQ(two.cellsInside, one.cellsInside);
  ASSERT_EQ(two.draws.size(), one.draws.size());
  for (std::size_t i = 0; i < one.draws.size(); ++i) {
    EXPECT_EQ(two.draws[i].rect, Twice(one.draws[i].rect)) << i;
    EXPECT_EQ(two.draws[i].text, one.draws[i].text);
    EXPECT_EQ(two.draws[i].color, one.draws[i].color);
  }
  ASSERT_EQ(two.fills.size(), one.fills.size());
  for (std::size_t i = 0; i < one.fills.size(); ++i)
    EXPECT_EQ(two.fills[i].rect, Twice(one.fills[i].rect));
  for (std::size_t f = 0; f < 3; ++f) EXPECT_EQ(two.fonts[f].lfHeight, 2 * one.fonts[f].lfHeight);
}

// At 2x the shadow, the outline, the edge's gap, a day cell's rectangle (two pixels wider and
// one shorter than its font) and today's frame are twice as many pixels as at 1x, so that
// the whole layout is the 1x one doubled: every rectangle, for every decoration and mark.
TEST(FixedGaps, AtTwiceTheScaleTheLayoutIsTheOneXLayoutDoubled) {
  const Style basic = Shipped("basic.style");
  for (const int decoration : {0, 1, 2})
    for (const int mark : {0, 1, 2})
      for (const bool header : {false, true})
        for (const std::int32_t start : {-1, 0, 10}) {
          SCOPED_TRACE("decoration " + std::to_string(decoration) + " mark " +
                       std::to_string(mark) + " header " + std::to_string(header) + " start " +
                       std::to_string(start));
          Style style = basic;
          style.Decoration = static_cast<std::int16_t>(decoration);
          style.TodayMark = static_cast<std::int16_t>(mark);
          style.TodayColor = 0x00D7FF;
          style.Header = header;
          style.StartLeft = style.StartTop = start;
          style.BoardWidth = 1024;
          style.BoardHeight = 768;
          const CalendarLayout one = LayoutCalendar(style, kNoHolidays);
          style.BoardWidth = 2048;
          style.BoardHeight = 1536;
          const Style scaled = ScaledStyle(style, 2);
          ASSERT_EQ(scaled.pixel, 2);
          ExpectDoubled(one, LayoutCalendar(scaled, kNoHolidays));
        }
}

// The shadow one pixel down and right at 1x, two at 2x; the outline's ring one and two.
TEST(FixedGaps, ShadowAndOutlineOffsetsFollowThePixel) {
  for (const double scale : {1.0, 2.0}) {
    for (const int decoration : {1, 2}) {
      Style style = Shipped("basic.style");
      style.Decoration = static_cast<std::int16_t>(decoration);
      style.SpanFrom = style.SpanTo = 0;
      style.BoardWidth = 1024;
      style.BoardHeight = 768;
      const CalendarLayout layout = LayoutCalendar(ScaledStyle(style, scale), kNoHolidays);
      const int pixel = static_cast<int>(scale);
      // The first day: its background draws, then its main draw.
      const std::size_t backs = decoration == 1 ? 1 : 9;
      const TextDraw& main = layout.draws[1 + backs];
      const TextDraw& first = layout.draws[1];
      EXPECT_EQ(first.rect.left - main.rect.left, decoration == 1 ? pixel : -pixel);
      EXPECT_EQ(first.rect.top - main.rect.top, decoration == 1 ? pixel : -pixel);
      // The block's extra margin for it, and the gap to the board's edge.
      const std::int32_t extra = decoration == 1 ? pixel : 2 * pixel;
      EXPECT_EQ(layout.width, 7 * 14 * pixel + 6 * 4 * pixel + extra + 2 * 8 * pixel);
      EXPECT_EQ(1024 - layout.left - layout.width, pixel);
    }
  }
}

}  // namespace
}  // namespace morvi
