/*
 * Checks, to the exact channel value, how a tinted panel is blended into a 32-bit board and how
 * the board's pixels travel to a flat buffer and back. A blended channel is the sum of two shares:
 * the panel's, taken from the back colour and strength and rounded to nearest with halves to even,
 * and the picture's, which is cut down. The expected numbers depend on both rules and on double
 * arithmetic that divides by 100 before it multiplies. The blend's return value is a separate
 * matter: it tells whether the rectangle lies wholly on the board, not whether pixels changed.
 */
#include "compose/backing_panel.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/rgb32_test.h"

namespace morvi {
namespace {

// Red is in the lowest byte, the reverse of the board's pixels, where blue comes first: Bgr(12,
// 34, 56) is 0x38220C. Each part must be 0 to 255, or it spills into the next.
constexpr std::int32_t Bgr(int r, int g, int b) { return r | g << 8 | b << 16; }

// EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
Board GreyBoard(int w, int h, int level) {
  Board board;
  EXPECT_TRUE(board.Resize(w, h));
  board.Image().Fill(test::Rgb(level, level, level));
  return board;
}

// Copies the board's size, so style and board agree unless a test changes the style afterwards.
Style PanelStyle(const Board& board, std::int32_t backColor, std::int16_t percent) {
  Style style;
  style.BoardWidth = board.Width();
  style.BoardHeight = board.Height();
  style.BackColor = backColor;
  style.PanelPercent = percent;
  return style;
}

TEST(BoardPixels, BufferIsBottomUpRowByRow) {
  Board board;
  ASSERT_TRUE(board.Resize(4, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) test::SetColor(board.Image(), x, y, test::Rgb(x * 10, y * 10, 7));
  std::vector<std::uint32_t> buffer;
  ASSERT_EQ(ReadBoardPixels(board, buffer), 12);
  ASSERT_EQ(buffer.size(), 12u);
  // The last row of the picture comes first: (X, Y) is element (h - 1 - Y) * w + X.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const std::uint32_t px = buffer[static_cast<std::size_t>((2 - y) * 4 + x)];
      // memcpy shows the bytes in the order they have in memory, which shifting the value would
      // not.
      std::uint8_t bytes[4];
      std::memcpy(bytes, &px, 4);
      EXPECT_EQ(bytes[0], 7) << "blue first";
      EXPECT_EQ(bytes[1], y * 10) << "then green";
      EXPECT_EQ(bytes[2], x * 10) << "then red";
    }
  // Element 0 is the left pixel of the bottom row, x = 0 and y = 2, hence green 20. The mask drops
  // the reserved byte, which the buffer doesn't promise.
  EXPECT_EQ(buffer[0] & 0xFFFFFFu, static_cast<std::uint32_t>(test::Rgb(0, 20, 7)) & 0xFFFFFFu);
}

TEST(BoardPixels, WriteIsTheInverseOfRead) {
  Board board;
  ASSERT_TRUE(board.Resize(4, 3));
  std::vector<std::uint32_t> buffer(12);
  // Element i gets red i, green 2i and blue 3i. The largest is 11, 22, 33, so nothing carries into
  // the next channel and each element is unique.
  for (std::uint32_t i = 0; i < 12; ++i) buffer[i] = i * 0x010203u;  // reserved byte 0
  // Success is 0 here, while reading returns the number of pixels.
  ASSERT_EQ(WriteBoardPixels(board, buffer), 0);
  // Pixel (1, 0) comes from element 2 * 4 + 1 = 9, that is 0x09121B. ColorAt reports 0xFF in the
  // top byte although the buffer had 0 there.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(test::ColorAt(board.Image(), x, y),
                0xFF000000u | static_cast<std::uint32_t>((2 - y) * 4 + x) * 0x010203u);
  std::vector<std::uint32_t> back;
  ASSERT_EQ(ReadBoardPixels(board, back), 12);
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(back[i] & 0xFFFFFFu, buffer[i]);
}

TEST(BoardPixels, FailuresAreMinusOne) {
  Board empty;
  std::vector<std::uint32_t> buffer;
  EXPECT_EQ(ReadBoardPixels(empty, buffer), -1);
  EXPECT_EQ(WriteBoardPixels(empty, buffer), -1);
  Board board;
  ASSERT_TRUE(board.Resize(4, 3));
  // One element short of 4 x 3 = 12. Had any of the zeros been written, the white of the fresh
  // board would be gone at the first pixel checked below or the call would not have given -1.
  buffer.assign(11, 0);
  EXPECT_EQ(WriteBoardPixels(board, buffer), -1);
  EXPECT_EQ(test::ColorAt(board.Image(), 0, 0), 0xFFFFFFFFu)
      << "a buffer that does not fit is not written";
}

// The order of the arithmetic shows: 255 x 50 / 100 would be exactly 127.5 and round to the even
// 128, but dividing first lands just below the half and gives 127.
TEST(PanelParts, NearestWithHalvesToEven) {
  struct Case {
    std::int32_t color;
    std::int16_t percent;
    PanelColor parts;
  } cases[] = {
      {Bgr(25, 75, 3), 50, {12, 38, 2}},    // 12.5 -> 12, 37.5 -> 38, 1.5 -> 2
      {Bgr(255, 1, 45), 50, {127, 0, 22}},  // (255 / 100) x 50 is 127.49999999999999
      {Bgr(5, 15, 45), 10, {0, 2, 4}},      // 0.5 -> 0, 1.5 -> 2, 4.5 -> 4
      {Bgr(255, 255, 255), 100, {255, 255, 255}},
      {Bgr(100, 100, 100), 40, {40, 40, 40}},
      {0, 40, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const PanelColor p = PanelParts(c.color, c.percent);
    EXPECT_EQ(p.red, c.parts.red) << c.color;
    EXPECT_EQ(p.green, c.parts.green) << c.color;
    EXPECT_EQ(p.blue, c.parts.blue) << c.color;
  }
}

TEST(PanelParts, ColoursOutsideTwentyFourBitsUseTheirLowBitsAndStrengthStopsAt100) {
  // -1 has all bits set, so each channel reads as 255.
  const PanelColor white = PanelParts(-1, 100);
  EXPECT_EQ(white.red, 255);
  EXPECT_EQ(white.green, 255);
  EXPECT_EQ(white.blue, 255);
  const PanelColor masked = PanelParts(0x7F000000 | Bgr(0x30, 0x20, 0x10), 100);
  EXPECT_EQ(masked.red, 0x30);
  EXPECT_EQ(masked.green, 0x20);
  EXPECT_EQ(masked.blue, 0x10);
  // Unlimited, 250 % would make 500 out of red 200. Held at 100 it returns the colour itself, and
  // BlendChannel below has no picture share left instead of a negative one.
  const PanelColor strong = PanelParts(Bgr(200, 100, 0), 250);
  EXPECT_EQ(strong.red, 200);
  EXPECT_EQ(strong.green, 100);
  EXPECT_EQ(BlendChannel(255, 255, 250), 255);
  EXPECT_EQ(BlendChannel(0, 0, 250), 0);
}

// The result is part + floor((b / 100) x (100 - percent)). `part` is already scaled by the
// strength and is added as it is; at 100 % the old value b no longer counts.
TEST(BlendChannel, PictureShareIsCutDownInDoublePrecision) {
  struct Case {
    std::uint8_t b;
    std::int32_t part;
    std::int16_t percent;
    std::uint8_t result;
  } cases[] = {
      {200, 40, 40, 160},  // 40 from the panel plus 120 from the picture
      {200, 0, 40, 120},  {255, 0, 40, 153},  {100, 0, 40, 60},
      {1, 0, 40, 0},      {205, 0, 40, 122},  // (205 / 100) x 60 is 122.99999999999999, not 123
      {58, 0, 50, 28},                        // (58 / 100) x 50 is 28.999999999999996
      {0, 255, 100, 255}, {255, 17, 100, 17},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BlendChannel(c.b, c.part, c.percent), c.result)
        << int{c.b} << " part " << c.part << " at " << c.percent;
}

TEST(BlendBackingPanel, FullStrengthGivesExactlyTheBackColor) {
  Board board = GreyBoard(6, 5, 200);
  // One pixel inside the panel differs from the rest, to show that nothing of the picture comes
  // through at full strength.
  test::SetColor(board.Image(), 2, 2, test::Rgb(1, 2, 3));
  ASSERT_TRUE(BlendBackingPanel(board, PanelStyle(board, Bgr(12, 34, 56), 100), 1, 1, 3, 3));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      // Left 1 and width 3 cover columns 1 to 3; column 4 is already outside.
      const bool in = x >= 1 && x < 4 && y >= 1 && y < 4;
      EXPECT_EQ(test::ColorAt(board.Image(), x, y),
                in ? test::Rgb(12, 34, 56) : test::Rgb(200, 200, 200))
          << x << ", " << y;
    }
}

TEST(BlendBackingPanel, PanelAndPictureSharesToTheValue) {
  Board grey = GreyBoard(3, 3, 200);
  ASSERT_TRUE(BlendBackingPanel(grey, PanelStyle(grey, Bgr(100, 100, 100), 40), 0, 0, 3, 3));
  // The panel gives 100 x 40 % = 40, the picture (200 / 100) x 60 = 120, together 160.
  EXPECT_EQ(test::ColorAt(grey.Image(), 1, 1), test::Rgb(160, 160, 160));

  // Black at 40 %: each channel becomes floor((b / 100) x 60).
  Board board;
  // A black panel adds nothing, so the results are the picture's share alone: 17 becomes 10.2 and
  // then 10, 58 becomes 34.8 and then 34.
  ASSERT_TRUE(board.Resize(3, 1));
  test::SetColor(board.Image(), 0, 0, test::Rgb(255, 205, 100));
  test::SetColor(board.Image(), 1, 0, test::Rgb(1, 2, 58));
  test::SetColor(board.Image(), 2, 0, test::Rgb(200, 0, 17));
  ASSERT_TRUE(BlendBackingPanel(board, PanelStyle(board, 0, 40), 0, 0, 3, 1));
  EXPECT_EQ(test::ColorAt(board.Image(), 0, 0), test::Rgb(153, 122, 60));
  EXPECT_EQ(test::ColorAt(board.Image(), 1, 0), test::Rgb(0, 1, 34));
  EXPECT_EQ(test::ColorAt(board.Image(), 2, 0), test::Rgb(120, 0, 10));
}

TEST(BlendBackingPanel, RectangleOverAnEdgeIsTintedWhereItLiesOnTheBoardAndGivesFalse) {
  struct Case {
    std::int32_t left, top, width, height;
    bool inside;
  } cases[] = {
      {0, 0, 5, 4, true},                              // the whole board
      {4, 3, 1, 1, true},                              // the last column and row
      {2, 1, 3, 3, true},                              // touching the last column and row
      {3, 0, 3, 2, false},                             // over the right edge
      {-1, 0, 2, 2, false},                            // over the left edge
      {0, -2, 2, 3, false},                            // over the top
      {1, 2, 2, 5, false},                             // over the bottom
      {-3, -3, 20, 20, false}, {10, 10, 2, 2, false},  // wholly off the board
      {1, 1, 0, 3, true},                              // empty: no pixel to visit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.left << ", " << c.top << ", " << c.width << " x " << c.height);
    Board board = GreyBoard(5, 4, 100);
    // Ending exactly at the edge still counts as inside: left 2 plus width 3 is 5, the board's
    // width. An empty rectangle gives true as well.
    EXPECT_EQ(BlendBackingPanel(board, PanelStyle(board, 0, 50), c.left, c.top, c.width, c.height),
              c.inside);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        // Only board pixels are visited, so the unclipped rectangle can be used as it is: black at
        // 50 % halves 100 to 50 wherever both overlap.
        const bool in = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
        ASSERT_EQ(test::ColorAt(board.Image(), x, y),
                  in ? test::Rgb(50, 50, 50) : test::Rgb(100, 100, 100))
            << x << ", " << y;
      }
  }
}

TEST(BlendBackingPanel, NoStrengthLeavesThePictureAlone) {
  for (std::int16_t percent : {std::int16_t{0}, std::int16_t{-5}}) {
    // Level 29 tells skipping from blending: (29 / 100) x 100 is 28.999999999999996 in doubles and
    // would be cut down to 28.
    Board board = GreyBoard(2, 2, 29);
    EXPECT_TRUE(
        BlendBackingPanel(board, PanelStyle(board, Bgr(255, 255, 255), percent), 0, 0, 2, 2));
    // Even with nothing to draw the position is judged: 1 + 2 is past the board's width of 2, so
    // the answer is false.
    EXPECT_FALSE(BlendBackingPanel(board, PanelStyle(board, 0, percent), 1, 1, 2, 2));
    EXPECT_EQ(test::ColorAt(board.Image(), 1, 1), test::Rgb(29, 29, 29)) << percent;
  }
}

TEST(BlendBackingPanel, ReservedByteComesBackAsItWas) {
  Board board = GreyBoard(4, 3, 90);
  // Raw bytes: blue, green, red, reserved.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      reinterpret_cast<std::uint8_t*>(board.Image().Row(y))[x * 4 + 3] =
          static_cast<std::uint8_t>(x + 4 * y);
  // The reserved bytes now hold 0 to 11, a different value for each pixel, so a byte that was
  // cleared or moved would be noticed.
  ASSERT_TRUE(BlendBackingPanel(board, PanelStyle(board, Bgr(10, 20, 30), 50), 0, 0, 4, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const auto* px = reinterpret_cast<const std::uint8_t*>(board.Image().Row(y)) + x * 4;
      EXPECT_EQ(px[3], x + 4 * y);
      // The back colour's blue 30 at 50 % gives 15, and the picture's 90 gives 45. Blue is byte 0
      // in the pixel, though it is the highest part of BackColor.
      EXPECT_EQ(px[0], 15 + 45);
      EXPECT_EQ(px[1], 10 + 45);
      EXPECT_EQ(px[2], 5 + 45);
    }
}

TEST(BlendBackingPanel, StyleSizeDecidesWhatIsOnTheBoardButNeverReachesPastIt) {
  Board board = GreyBoard(4, 4, 100);
  Style style = PanelStyle(board, 0, 50);
  style.BoardWidth = 2;  // the style says smaller: columns 2 and 3 count as off the board
  EXPECT_FALSE(BlendBackingPanel(board, style, 0, 0, 4, 1));
  EXPECT_EQ(test::ColorAt(board.Image(), 1, 0), test::Rgb(50, 50, 50));
  EXPECT_EQ(test::ColorAt(board.Image(), 2, 0), test::Rgb(100, 100, 100));
  style.BoardWidth = 100;  // the style says larger: the board's own size still bounds it
  style.BoardHeight = 100;
  // Columns 3 to 7 fit the style's 100 but not the board's 4, so the answer is false and only the
  // corner pixel is tinted.
  EXPECT_FALSE(BlendBackingPanel(board, style, 3, 3, 5, 5));
  EXPECT_EQ(test::ColorAt(board.Image(), 3, 3), test::Rgb(50, 50, 50));
  Board empty;
  // The style still claims 100 x 100, but a board without pixels has no room for even a 1 x 1
  // panel.
  EXPECT_FALSE(BlendBackingPanel(empty, style, 0, 0, 1, 1));
}

}  // namespace
}  // namespace morvi
