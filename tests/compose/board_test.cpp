/*
 * Checks how text becomes a board side and how a board and its pixel memory behave. ParseBoardSide
 * is driven by tables of accepted and refused spellings, and each refusal must carry its own
 * error. Board tests then resize within and beyond the limits and read the pixels back through
 * Image(). The last tests work on Rgb32Image directly: null results, copies, comparison, views,
 * and writes made while the memory's pages are still being brought in.
 */
#include "compose/board.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>

#include "pixels/rgb32_image.h"

namespace morvi {
namespace {

TEST(ParseBoardSide, TakesWholeNumbersFromOneTo16384) {
  struct Case {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"1", 1},
      {"1024", 1024},
      {"16384", 16384},
      {" 768 ", 768},
      {"\t240\t", 240},
      {"+320", 320},
      {"0001920", 1920},
      // A decimal number that is whole counts, in any spelling.
      {"1024.0", 1024},
      {"1e3", 1000},
      {"1.6384e4", 16384},
      {"640.", 640},
  };
  for (const Case& c : cases) {
    const BoardSide side = ParseBoardSide(c.text);
    EXPECT_EQ(side.error, BoardSizeError::None) << c.text;
    EXPECT_EQ(side.value, c.value) << c.text;
  }
}

// The range is judged before wholeness: "0.5" is OutOfRange because it lies below 1, while "1.5"
// lies within range and is NotWhole. "1e999" is too large for a double yet still counts as a
// number out of range.
TEST(ParseBoardSide, RefusesEverythingElseWithItsReason) {
  struct Case {
    const char* text;
    BoardSizeError error;
  } cases[] = {
      {"", BoardSizeError::Empty},           {"   ", BoardSizeError::Empty},
      {"abc", BoardSizeError::NotANumber},   {"12px", BoardSizeError::NotANumber},
      {"1 024", BoardSizeError::NotANumber}, {"1,024", BoardSizeError::NotANumber},
      {"0x400", BoardSizeError::NotANumber}, {"inf", BoardSizeError::NotANumber},
      {"nan", BoardSizeError::NotANumber},   {"-", BoardSizeError::NotANumber},
      {"+-5", BoardSizeError::NotANumber},   {"１０２４", BoardSizeError::NotANumber},
      {"0", BoardSizeError::OutOfRange},     {"-5", BoardSizeError::OutOfRange},
      {"16385", BoardSizeError::OutOfRange}, {"99999", BoardSizeError::OutOfRange},
      {"1e9", BoardSizeError::OutOfRange},   {"1e999", BoardSizeError::OutOfRange},
      {"0.5", BoardSizeError::OutOfRange},   {"1024.5", BoardSizeError::NotWhole},
      {"1.5", BoardSizeError::NotWhole},     {"16383.9", BoardSizeError::NotWhole},
  };
  for (const Case& c : cases) {
    const BoardSide side = ParseBoardSide(c.text);
    EXPECT_EQ(side.error, c.error) << '"' << c.text << '"';
    // A refused text must leave the value at 0, which no accepted side can have.
    EXPECT_EQ(side.value, 0) << c.text;
  }
}

TEST(Board, ResizeMakesAWhiteRgb32Board) {
  Board board;
  ASSERT_TRUE(board.Resize(5, 3));
  EXPECT_EQ(board.Width(), 5);
  EXPECT_EQ(board.Height(), 3);
  // Stride counts bytes, while Row(y)[x] indexes whole pixels.
  EXPECT_EQ(board.Image().Stride(), 5 * 4) << "32 bits a pixel, rows packed";
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(board.Image().Row(y)[x], 0xFFFFFFFFu);
  // The upper limit itself is allowed, and a board that already has a size can be resized again.
  ASSERT_TRUE(board.Resize(1, kMaxBoardSide));
  EXPECT_EQ(board.Width(), 1);
  EXPECT_EQ(board.Height(), kMaxBoardSide);
}

TEST(Board, ResizeRefusesSizesOutOfRangeAndKeepsTheBoard) {
  Board board;
  ASSERT_TRUE(board.Resize(4, 2));
  // The marker differs from the white fill, so a refused Resize that cleared or replaced the
  // pixels would show.
  board.Image().Row(0)[0] = 0xFF123456u;
  // The last pair asks for 5 x 2^30 pixels, a count that no longer fits in 32 bits.
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {kMaxBoardSide + 1, 5}, {5, 1 << 30}}) {
    EXPECT_FALSE(board.Resize(w, h)) << w << " x " << h;
    EXPECT_EQ(board.Width(), 4);
    EXPECT_EQ(board.Height(), 2);
    EXPECT_EQ(board.Image().Row(0)[0], 0xFF123456u);
  }
}

}  // namespace
}  // namespace morvi

namespace morvi {
namespace {

// Copies own their pixels; images compare by size and pixels, not by where they live.
TEST(Rgb32Image, CopiesAndComparesByPixels) {
  EXPECT_TRUE(Rgb32Image::New(0, 5).IsNull());
  EXPECT_TRUE(Rgb32Image::New(5, -1).IsNull());
  EXPECT_TRUE(Rgb32Image() == Rgb32Image());
  Rgb32Image image = Rgb32Image::New(3, 2);
  ASSERT_FALSE(image.IsNull());
  image.Fill(0xFF102030u);
  image.Row(1)[2] = 0xFF405060u;
  Rgb32Image copy = image.Copy();
  ASSERT_FALSE(copy.IsNull());
  EXPECT_NE(copy.Bits(), image.Bits());
  EXPECT_TRUE(copy == image);
  // Only the lowest byte changes, 0x30 to 0x31, so equality has to notice a difference of one in
  // one pixel.
  copy.Row(0)[0] = 0xFF102031u;
  EXPECT_FALSE(copy == image);
  // Both hold 6 pixels, so the shape alone must make them unequal.
  EXPECT_FALSE(Rgb32Image::New(2, 3) == Rgb32Image::New(3, 2));
  const Rgb32ConstView view = std::as_const(image).View();
  // Equal addresses show that a view refers to the image's own memory, unlike Copy().
  EXPECT_EQ(view.Row(1) + 2, image.Row(1) + 2);
  EXPECT_EQ(view.Row(1)[2], 0xFF405060u);
  EXPECT_EQ(Rgb32ConstView(image.View()).stride, image.Stride());
}

// Large pixel memory has its pages brought in on another thread while the caller already
// writes it; what was written, from the first row on, stays.
TEST(PixelMemory, PagesBroughtInAheadKeepWhatIsWritten) {
  for (int round = 0; round < 4; ++round) {
    Rgb32Image image = Rgb32Image::New(4096, 2048);  // 32 MiB
    ASSERT_FALSE(image.IsNull());
    ASSERT_EQ(image.Stride(), 4096 * 4);
    for (int y = 0; y < image.Height(); ++y) {
      std::uint32_t* row = image.Row(y);
      // A step of 512 pixels is 2048 bytes, so each 4 KiB of a row is written twice. Row 3 at x =
      // 1024 gets 3 * 8 + 1024 = 1048.
      for (int x = 0; x < image.Width(); x += 512) row[x] = static_cast<std::uint32_t>(y * 8 + x);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the pages are all in by now
    // Reading starts only after all writes and the wait, so a page disturbed late is still caught.
    for (int y = 0; y < image.Height(); ++y) {
      const std::uint32_t* row = std::as_const(image).Row(y);
      for (int x = 0; x < image.Width(); x += 512)
        ASSERT_EQ(row[x], static_cast<std::uint32_t>(y * 8 + x)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace morvi
