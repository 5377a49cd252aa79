// DrawCalendar on a real board: the style file is reloaded, the panel tinted, and the texts
// land in their colours inside their rectangles and nowhere else.

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "compose/board.h"
#include "compose/calendar.h"
#include "holidays/holiday_table.h"
#include "profiles/style.h"
#include "qt_text/qt_text_renderer.h"
#include "tests/support/qt_image.h"
#include "tests/support/shipped_styles.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using namespace std::chrono;

constexpr QRgb kGrey = 0xFF808080;

// Colours 0x00BBGGRR; Thursday (12 February 2015) is drawn red with a green shadow.
constexpr std::int32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

std::string StyleText(const std::string& layout) {
  return "[StyleInfo]\nName=test\nUser=test\nInfo=test\n"
         "[Color]\nThursday=255\nThursdayBackcolor=65280\n"
         "[DetailFont]\nName=ＭＳ ゴシック\nSize=20\nItalic=0\nBold=1\n"
         "[TitleFont]\nName=ＭＳ ゴシック\nSize=16\nItalic=1\nBold=1\n"
         "[Span]\nFrom=0\nTo=0\n"
         "[Layout]\nDecoration=1\nBackColor=16711680\n" +
         layout;
}

class DrawCalendarTest : public ::testing::Test {
 protected:
  // A grey board of the given size, its size stored in the style as the drop does.
  void MakeBoard(std::int32_t width, std::int32_t height) {
    ASSERT_TRUE(board_.Resize(width, height));
    test::AsQImage(board_.Image()).fill(kGrey);
    style_.BoardWidth = width;
    style_.BoardHeight = height;
  }
  bool Draw(const std::string& layout, std::int16_t panelPercent = 0) {
    const auto file = dir_ / "test.style";
    test::WriteFile(file, StyleText(layout));
    style_.PanelPercent = panelPercent;
    return DrawCalendar(board_, SystemTextRenderer(), file, style_, holidays_,
                        2015y / February / 10);
  }

  test::TempDir dir_;
  Board board_;
  Style style_;
  HolidayTable holidays_;
};

TEST_F(DrawCalendarTest, ReloadsTheStyleAndTakesTheMonthFromToday) {
  MakeBoard(400, 400);
  style_.Year = 1999;
  style_.Month = 7;
  style_.SpaceWidth = 1234;
  EXPECT_TRUE(Draw("StartLeft=10\nStartTop=10\n"));
  EXPECT_EQ(style_.Year, 2015);
  EXPECT_EQ(style_.Month, 2);
  EXPECT_EQ(style_.SpaceWidth, 8);
  EXPECT_EQ(style_.Fonts[0].Size, 20);
  EXPECT_EQ(style_.BoardWidth, 400);
}

TEST_F(DrawCalendarTest, DayNumbersInTheirColoursInsideTheirRectangles) {
  MakeBoard(400, 400);
  ASSERT_TRUE(Draw("StartLeft=10\nStartTop=10\n"));
  const QImage image = test::AsQImage(board_.Image());
  const CalendarLayout layout = LayoutCalendar(style_, holidays_);
  // Thursday 12 February 2015: row 1, column 4; its shadow draw comes just before.
  const TextDraw* main = nullptr;
  const TextDraw* shadow = nullptr;
  for (std::size_t i = 1; i < layout.draws.size(); ++i) {
    if (layout.draws[i].text == "12" && layout.draws[i].color == kRed) {
      main = &layout.draws[i];
      shadow = &layout.draws[i - 1];
    }
  }
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(shadow->color, kGreen);
  const auto count = [&](const PixelRect& r, QRgb colour) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        if (image.pixel(x, y) == colour) ++n;
      }
    }
    return n;
  };
  EXPECT_GT(count(main->rect, qRgb(255, 0, 0)), 5);
  // The shadow shows one pixel right of and below the number.
  EXPECT_GT(count(shadow->rect, qRgb(0, 255, 0)), 3);

  // Nothing outside the rectangles of the draws changed (the panel is off).
  QImage drawn(image.size(), QImage::Format_RGB32);
  drawn.fill(Qt::black);
  for (const TextDraw& d : layout.draws) {
    for (int y = std::max(d.rect.top, 0); y < std::min(d.rect.bottom, image.height()); ++y) {
      for (int x = std::max(d.rect.left, 0); x < std::min(d.rect.right, image.width()); ++x) {
        drawn.setPixel(x, y, 0xFFFFFFFF);
      }
    }
  }
  int outside = 0, inside = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const bool changed = image.pixel(x, y) != kGrey;
      if (drawn.pixel(x, y) == 0xFFFFFFFF) {
        inside += changed;
      } else {
        outside += changed;
      }
    }
  }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 35 * 10);
}

TEST_F(DrawCalendarTest, PanelUnderTheBlock) {
  MakeBoard(400, 400);
  ASSERT_TRUE(Draw("StartLeft=10\nStartTop=10\n", 100));
  const CalendarLayout layout = LayoutCalendar(style_, holidays_);
  const QImage image = test::AsQImage(board_.Image());
  // The block's corners take the panel colour, the pixels just outside keep the picture.
  const QRgb blue = qRgb(0, 0, 255);
  EXPECT_EQ(image.pixel(layout.left, layout.top), blue);
  EXPECT_EQ(image.pixel(layout.left + layout.width - 1, layout.top + layout.height - 1), blue);
  EXPECT_EQ(image.pixel(layout.left - 1, layout.top), kGrey);
  EXPECT_EQ(image.pixel(layout.left + layout.width, layout.top + layout.height - 1), kGrey);
  EXPECT_EQ(image.pixel(layout.left, layout.top + layout.height), kGrey);
  (void)kBlue;
}

// February 2015 alone with Size 20 and Decoration 1: month 7 x 20 + 6 x 4 = 164 wide, block
// 164 + 1 + 16 = 181 wide. At StartLeft 0 the cells end at right - 2 = 8 + 6 x 24 + 20 = 172.
TEST_F(DrawCalendarTest, ResultFoldsCellsAndPanel) {
  const struct {
    const char* name;
    std::int32_t boardWidth;
    std::int16_t panel;
    bool result;
  } cases[] = {
      {"fits, panel on", 181, 50, true},           {"fits, panel off", 181, 0, true},
      {"margin crosses, panel off", 172, 0, true}, {"margin crosses, panel on", 172, 50, false},
      {"cells cross, panel off", 171, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeBoard(c.boardWidth, 400);
    EXPECT_EQ(Draw("StartLeft=0\nStartTop=0\n", c.panel), c.result);
  }
}

TEST_F(DrawCalendarTest, SameBoardEveryTime) {
  MakeBoard(300, 300);
  ASSERT_TRUE(Draw("StartLeft=-999\nStartTop=-999\nDecoration=2\n", 40));
  const QImage first = test::AsQImage(board_.Image()).copy();
  MakeBoard(300, 300);
  ASSERT_TRUE(Draw("StartLeft=-999\nStartTop=-999\nDecoration=2\n", 40));
  EXPECT_EQ(board_.Image(), first);
}

// The drop prepares the calendar on another thread while the picture decodes, and draws it
// on the board afterwards: the same pixels, the same result and the style reloaded the same.
TEST_F(DrawCalendarTest, PreparedOnAnotherThreadDrawsTheSame) {
  MakeBoard(300, 300);
  ASSERT_TRUE(Draw("StartLeft=-999\nStartTop=-999\nDecoration=2\n", 40));
  const QImage drawn = test::AsQImage(board_.Image()).copy();
  const Style reloaded = style_;

  MakeBoard(300, 300);
  style_.StartLeft = 0;  // reloaded from the file, as DrawCalendar does
  std::optional<PreparedCalendar> prepared;
  std::thread([&] {
    prepared.emplace(SystemTextRenderer(), dir_ / "test.style", style_, holidays_,
                     2015y / February / 10);
  }).join();
  EXPECT_EQ(style_.StartLeft, reloaded.StartLeft);
  EXPECT_EQ(style_.Month, reloaded.Month);
  EXPECT_TRUE(prepared->DrawOn(board_));
  EXPECT_EQ(board_.Image(), drawn);
  // Drawn again on a second board: nothing is used up by the first drawing.
  Board second;
  ASSERT_TRUE(second.Resize(300, 300));
  test::AsQImage(second.Image()).fill(kGrey);
  EXPECT_TRUE(prepared->DrawOn(second));
  EXPECT_EQ(second.Image(), drawn);
}

// The texts are filled in bands of rows on several threads; a band's edge may cut through a
// glyph, whose two parts must still be the glyph one thread draws. The shipped styles, on a
// textured board so that every blended edge shows, for 1 to 8 threads.
TEST(PreparedCalendarBands, AnyNumberOfThreadsDrawsTheSamePixels) {
  const HolidayTable holidays;
  for (const test::Shipped& sh : test::kShipped) {
    SCOPED_TRACE(sh.file);
    Style style;
    style.BoardWidth = sh.boardWidth;
    style.BoardHeight = sh.boardHeight;
    style.PanelPercent = 40;
    const PreparedCalendar prepared(SystemTextRenderer(), test::SourceDataDir() / sh.file, style,
                                    holidays, 2026y / May / 6);
    QImage texture(sh.boardWidth, sh.boardHeight, QImage::Format_RGB32);
    for (int y = 0; y < texture.height(); ++y)
      for (int x = 0; x < texture.width(); ++x)
        texture.setPixel(x, y, qRgb((x * 3) & 255, (y * 5) & 255, ((x + y) * 7) & 255));
    QImage one;
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
      Board board;
      ASSERT_TRUE(board.ResizeUnfilled(sh.boardWidth, sh.boardHeight));
      board.Image() = test::ToRgb32Image(texture);
      EXPECT_TRUE(prepared.DrawOn(board, threads));
      if (threads == 1) {
        one = test::AsQImage(board.Image()).copy();
        EXPECT_NE(one, texture);
      } else {
        EXPECT_TRUE(board.Image() == one) << threads << " threads";
      }
    }
  }
}

TEST_F(DrawCalendarTest, AbsurdStylesFinish) {
  // The 65536 tiny months all fit in an 18 x 18 block.
  const struct {
    const char* text;
    bool result;
  } files[] = {
      {"[DetailFont]\nSize=1000000\n[TitleFont]\nSize=1000000\n"
       "[Layout]\nStartLeft=0\nStartTop=0\nDecoration=2\n",
       false},
      {"[Span]\nFrom=-32768\nTo=32767\n", false},
      {"[DetailFont]\nSize=0.01\n[TitleFont]\nSize=0.01\n[Span]\nFrom=-32768\nTo=32767\n"
       "[Layout]\nSpaceDayWidth=0\nSpaceDayHeight=0\nSpaceTitleHeight=0\nSpaceMonthHeight=0\n"
       "StartLeft=5\nStartTop=5\nDecoration=2\n",
       true},
      {"[Layout]\nSpaceDayWidth=-2147483648\nSpaceMonthHeight=2147483647\n"
       "SpaceWidth=2147483647\nStartLeft=-999\nStartTop=-999\n",
       false},
  };
  for (const auto& [text, result] : files) {
    SCOPED_TRACE(text);
    MakeBoard(320, 240);
    const auto file = dir_ / "absurd.style";
    test::WriteFile(file, text);
    style_.PanelPercent = 30;
    const auto start = steady_clock::now();
    EXPECT_EQ(
        DrawCalendar(board_, SystemTextRenderer(), file, style_, holidays_, 2015y / February / 10),
        result);
    EXPECT_LT(steady_clock::now() - start, test::kHangDeadline);
  }
  // The file's numbers really arrived.
  EXPECT_EQ(style_.SpaceWidth, 2147483647);
}

}  // namespace
}  // namespace morvi

namespace morvi {
namespace {

// Today's mark is painted under its number: the filled cell's corner (which no digit reaches)
// takes the "Today" colour, yellow by default.
TEST_F(DrawCalendarTest, TodaysMarkIsPaintedUnderItsNumber) {
  MakeBoard(400, 300);
  Draw("TodayMark=2\n");
  const CalendarLayout layout = LayoutCalendar(style_, holidays_);
  ASSERT_EQ(layout.fills.size(), 1u);
  const PixelRect& r = layout.fills[0].rect;
  EXPECT_EQ(test::AsQImage(board_.Image()).pixel(r.left, r.top), qRgb(255, 255, 0));
  EXPECT_EQ(test::AsQImage(board_.Image()).pixel(r.left - 1, r.top), kGrey);
}

}  // namespace
}  // namespace morvi
