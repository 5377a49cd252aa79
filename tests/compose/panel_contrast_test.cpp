// The contrast of the calendar's texts and the automatic panel, on generated pictures: white,
// black, noise and stripes under the shipped default style.

#include "compose/panel_contrast.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compose/backing_panel.h"
#include "compose/board.h"
#include "compose/calendar.h"
#include "holidays/holiday_table.h"
#include "profiles/style.h"
#include "qt_text/qt_text_renderer.h"
#include "tests/support/qt_image.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using namespace std::chrono;

TEST(ContrastRatio, FollowsWcag) {
  EXPECT_DOUBLE_EQ(RelativeLuminance(0xFFFFFF), 1.0);
  EXPECT_DOUBLE_EQ(RelativeLuminance(0), 0.0);
  EXPECT_NEAR(ContrastRatio(1.0, 0.0), 21.0, 1e-12);
  EXPECT_NEAR(ContrastRatio(0.0, 1.0), 21.0, 1e-12);
  // The default weekday grey (144, 144, 144) on black, and the default Saturday blue, which
  // no black panel can make readable.
  EXPECT_NEAR(ContrastRatio(RelativeLuminance(9474192), 0), 6.58, 0.01);
  EXPECT_NEAR(ContrastRatio(RelativeLuminance(15990784), 0), 2.31, 0.01);
  // Red and green weigh differently: 0x0000FF is red.
  EXPECT_NEAR(RelativeLuminance(0x0000FF), 0.2126, 1e-12);
  EXPECT_NEAR(RelativeLuminance(0x00FF00), 0.7152, 1e-12);
}

QImage Picture(int w, int h, const std::function<QRgb(int, int)>& pixel) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, pixel(x, y));
  return image;
}

struct Generated {
  const char* name;
  std::function<QRgb(int, int)> pixel;
  bool panelNeeded;
};

const Generated kPictures[] = {
    {"white", [](int, int) { return qRgb(255, 255, 255); }, true},
    {"black", [](int, int) { return qRgb(0, 0, 0); }, false},
    {"noise",
     [](int x, int y) {
       const std::uint32_t h = (static_cast<std::uint32_t>(x) * 73856093u) ^
                               (static_cast<std::uint32_t>(y) * 19349663u);
       const std::uint32_t v = (h * 2654435761u) >> 8;
       return qRgb(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
     },
     true},
    {"stripes", [](int x, int) { return x / 3 % 2 ? qRgb(250, 250, 250) : qRgb(10, 10, 10); },
     true},
};

class AutomaticPanel : public ::testing::Test {
 protected:
  // The shipped default style drawn on `picture` at 1920 x 1080, the panel automatic or at
  // `percent`; what each text then reads against, and the months' strengths.
  std::vector<TextContrast> Draw(const QImage& picture, bool automatic, std::int16_t percent = 60) {
    Board board;
    EXPECT_TRUE(board.Resize(picture.width(), picture.height()));
    board.Image() = test::ToRgb32Image(picture);
    Style style;
    style.BoardWidth = picture.width();
    style.BoardHeight = picture.height();
    style.PanelPercent = percent;
    style.panelAuto = automatic;
    const PreparedCalendar calendar(SystemTextRenderer(), test::SourceDataDir() / "basic.style",
                                    style, holidays_, 2027y / April / 10);
    std::vector<TextContrast> contrast;
    calendar.DrawOn(board, 0, &contrast);
    layout_ = LayoutCalendar(style, holidays_);
    style_ = style;
    return contrast;
  }

  HolidayTable holidays_;
  CalendarLayout layout_;
  Style style_;
};

// The texts whose colour can reach 4.5:1 on the panel's colour do under the automatic panel,
// and one strength less leaves one of them short in every month that has a panel at all.
TEST_F(AutomaticPanel, EveryTextThatCanReadDoesAndNoStrengthIsWasted) {
  for (const Generated& g : kPictures) {
    SCOPED_TRACE(g.name);
    const QImage picture = Picture(1920, 1080, g.pixel);
    const std::vector<TextContrast> contrast = Draw(picture, true);
    ASSERT_EQ(layout_.months.size(), 3u);
    ASSERT_FALSE(contrast.empty());
    std::vector<std::int16_t> percents(layout_.months.size());
    for (const TextContrast& c : contrast) {
      percents[c.month] = c.panelPercent;
      if (c.limit >= kReadableContrast) {
        EXPECT_GE(c.ratio, kReadableContrast) << layout_.draws[c.draw].text;
      }
    }
    for (std::size_t m = 0; m < percents.size(); ++m) {
      SCOPED_TRACE(m);
      if (!g.panelNeeded) {
        EXPECT_EQ(percents[m], 0);
        continue;
      }
      EXPECT_GT(percents[m], 0);
      // One less, tinted over the picture alone: some deciding text falls short.
      Board weaker;
      ASSERT_TRUE(weaker.Resize(1920, 1080));
      weaker.Image() = test::ToRgb32Image(picture);
      Style s = style_;
      s.PanelPercent = static_cast<std::int16_t>(percents[m] - 1);
      const PixelRect& r = layout_.months[m].rect;
      BlendBackingPanel(weaker, s, r.left, r.top, r.right - r.left, r.bottom - r.top);
      std::vector<std::int16_t> one(layout_.months.size(), s.PanelPercent);
      const std::vector<TextContrast> less =
          MeasureTextContrast(weaker.Image().View(), layout_, style_.BackColor, one);
      EXPECT_TRUE(std::any_of(less.begin(), less.end(), [&](const TextContrast& c) {
        return c.month == m && c.limit >= kReadableContrast && c.ratio < kReadableContrast;
      }));
    }
  }
}

// The months' shares tile the block: the panel covers it whole, and nothing outside it.
TEST_F(AutomaticPanel, TheMonthsSharesTileTheBlock) {
  Draw(Picture(1920, 1080, kPictures[0].pixel), true);
  ASSERT_EQ(layout_.months.size(), 3u);
  EXPECT_EQ(layout_.months.front().rect.top, layout_.top);
  EXPECT_EQ(layout_.months.back().rect.bottom, layout_.top + layout_.height);
  for (std::size_t m = 0; m < layout_.months.size(); ++m) {
    EXPECT_EQ(layout_.months[m].rect.left, layout_.left);
    EXPECT_EQ(layout_.months[m].rect.right, layout_.left + layout_.width);
    if (m > 0) {
      EXPECT_EQ(layout_.months[m].rect.top, layout_.months[m - 1].rect.bottom);
    }
    // Each month's texts lie in its share.
    for (const std::size_t d : layout_.months[m].texts) {
      const PixelRect& t = layout_.draws[d].rect;
      EXPECT_TRUE(t.top >= layout_.months[m].rect.top && t.bottom <= layout_.months[m].rect.bottom);
    }
  }
}

// Today's fixed 60 % leaves the grey weekdays unreadable on white and on noise; on black the
// automatic panel draws nothing, where 60 % darkens the picture for no one.
TEST_F(AutomaticPanel, TheFixedPanelFallsShortWhereTheAutomaticOneDoesNot) {
  auto shortOf = [](const std::vector<TextContrast>& contrast) {
    return std::count_if(contrast.begin(), contrast.end(), [](const TextContrast& c) {
      return c.limit >= kReadableContrast && c.ratio < kReadableContrast;
    });
  };
  for (const Generated& g : kPictures) {
    SCOPED_TRACE(g.name);
    const QImage picture = Picture(1920, 1080, g.pixel);
    const auto fixed = shortOf(Draw(picture, false, 60));
    const auto automatic = shortOf(Draw(picture, true));
    EXPECT_EQ(automatic, 0);
    if (std::string(g.name) == "white" || std::string(g.name) == "noise") {
      EXPECT_GT(fixed, 0);
    }
  }
}

// Texts off the board, and a board without months, are measured as nothing to read against.
TEST(MeasureTextContrast, TextsOffTheBoardAndEmptyLayouts) {
  CalendarLayout layout;
  const Rgb32Image unset = Rgb32Image::New(4, 4);
  EXPECT_TRUE(MeasureTextContrast(unset.View(), layout, 0, {}).empty());
  EXPECT_TRUE(AutomaticPanelPercents(unset.View(), layout, 0).empty());
  layout.draws.push_back({"1", {10, 10, 20, 20}, 0xFFFFFF, 0, 0});
  layout.months.push_back({{0, 0, 4, 4}, {0}});
  Rgb32Image white = Rgb32Image::New(4, 4);
  white.Fill(0xFFFFFFFFu);
  const std::vector<TextContrast> c = MeasureTextContrast(white.View(), layout, 0, {});
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].ratio, 21);
  EXPECT_EQ(AutomaticPanelPercents(white.View(), layout, 0), std::vector<std::int16_t>{0});
}

}  // namespace
}  // namespace morvi
