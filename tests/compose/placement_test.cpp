#include "compose/placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <utility>
#include <vector>

#include "compose/placement_resample.h"
#include "tests/support/rgb32_test.h"
#include "tests/support/test_support.h"

namespace morvi {

// For gtest's messages (found by argument-dependent lookup).
void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << '(' << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ')';
}

void PrintTo(const SourceWindow& s, std::ostream* os) {
  *os << '(' << s.left << ", " << s.top << ' ' << s.width << " x " << s.height << ')';
}

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;

TEST(PlacementRect, RectanglesForSizesAnchorsAndRounding) {
  struct Case {
    std::int32_t bw, bh, iw, ih;
    bool keep;
    std::int16_t point;
    PixelRect rect;
  } cases[] = {
      // Fills the board exactly: h = nearest(600 x 1.28) = 768.
      {1024, 768, 800, 600, true, 0, {0, 0, 1024, 768}},
      {1024, 768, 800, 600, true, 3, {0, 0, 1024, 768}},
      // Wide picture, bottom-left: the upper 256 rows stay black.
      {1024, 768, 1000, 500, true, 2, {0, 256, 1024, 768}},
      {1024, 768, 1000, 500, true, 0, {0, 0, 1024, 512}},
      {1024, 768, 1000, 500, true, 1, {0, 0, 1024, 512}},
      {1024, 768, 1000, 500, true, 3, {0, 256, 1024, 768}},
      // Tall picture: the first h (2048) is too tall, so w = 384 and h = 768.
      {1024, 768, 600, 1200, true, 1, {640, 0, 1024, 768}},
      {1024, 768, 600, 1200, true, 3, {640, 0, 1024, 768}},
      {1024, 768, 600, 1200, true, 0, {0, 0, 384, 768}},
      {1024, 768, 600, 1200, true, 2, {0, 0, 384, 768}},
      // The mobile board.
      {240, 320, 1024, 768, true, 2, {0, 140, 240, 320}},
      // Halves go to the even neighbour: 2.5 gives 2, 7.5 gives 8.
      {10, 10, 4, 1, true, 0, {0, 0, 10, 2}},
      {10, 10, 4, 3, true, 0, {0, 0, 10, 8}},
      {10, 10, 4, 1, true, 3, {0, 8, 10, 10}},
      // Stretched: the whole board for every anchor.
      {1024, 768, 640, 480, false, 0, {0, 0, 1024, 768}},
      {1024, 768, 640, 480, false, 1, {0, 0, 1024, 768}},
      {1024, 768, 640, 480, false, 2, {0, 0, 1024, 768}},
      {1024, 768, 640, 480, false, 3, {0, 0, 1024, 768}},
      {1024, 768, 600, 1200, false, 3, {0, 0, 1024, 768}},
      // No entry selected (-1) and other values act as 0.
      {1024, 768, 1000, 500, true, -1, {0, 0, 1024, 512}},
      {1024, 768, 1000, 500, true, 4, {0, 0, 1024, 512}},
      {1024, 768, 600, 1200, true, 32767, {0, 0, 384, 768}},
      // Half on the second branch: w = nearest(5 x (10 / 4)) = nearest(12.5) = 12.
      {20, 10, 5, 4, true, 1, {8, 0, 20, 10}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlacementRect(c.bw, c.bh, c.iw, c.ih, c.keep, c.point), c.rect)
        << c.iw << " x " << c.ih << " on " << c.bw << " x " << c.bh << " keep " << c.keep
        << " point " << c.point;
  }
}

TEST(PlacementRect, EmptyPictureOrBoardCoversNothing) {
  EXPECT_EQ(PlacementRect(100, 100, 0, 10, true, 0), PixelRect{});
  EXPECT_EQ(PlacementRect(100, 100, 10, -1, false, 0), PixelRect{});
  EXPECT_EQ(PlacementRect(0, 100, 10, 10, true, 0), PixelRect{});
}

using test::ColorAt;
using test::PartOf;
using test::Solid;

Picture PictureOf(Rgb32Image image) {
  Picture p;
  p.Width = image.Width();
  p.Height = image.Height();
  p.image = std::move(image);
  return p;
}

// Every pixel of the board is the picture's colour inside `inside` and black elsewhere.
void ExpectPlaced(const Board& board, const PixelRect& inside, std::uint32_t color) {
  const Rgb32Image& placed = board.Image();
  for (int y = 0; y < board.Height(); ++y)
    for (int x = 0; x < board.Width(); ++x) {
      const bool in = x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
      ASSERT_EQ(ColorAt(placed, x, y), in ? color : kBlack) << x << ", " << y;
    }
}

TEST(PlacePicture, LeavesBlackBandsOnTheSideAwayFromTheAnchor) {
  const std::uint32_t red = 0xFFFF0000u;
  struct Case {
    int iw, ih;
    std::int16_t point;
    PixelRect rect;
  } cases[] = {
      {4, 2, 0, {0, 0, 8, 4}}, {4, 2, 1, {0, 0, 8, 4}}, {4, 2, 2, {0, 4, 8, 8}},
      {4, 2, 3, {0, 4, 8, 8}}, {2, 4, 0, {0, 0, 4, 8}}, {2, 4, 1, {4, 0, 8, 8}},
      {2, 4, 2, {0, 0, 4, 8}}, {2, 4, 3, {4, 0, 8, 8}}, {2, 4, -1, {0, 0, 4, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.iw << " x " << c.ih << " point " << c.point);
    Board board;
    ASSERT_TRUE(board.Resize(8, 8));
    PlacePicture(board, PictureOf(Solid(c.iw, c.ih, red)), true, c.point);
    ExpectPlaced(board, c.rect, red);
  }
}

TEST(PlacePicture, StretchCoversTheWholeBoardAndOverwritesTheOldPicture) {
  Board board;
  ASSERT_TRUE(board.Resize(6, 4));
  PlacePicture(board, PictureOf(Solid(2, 4, 0xFF00FF00u)), true, 3);
  PlacePicture(board, PictureOf(Solid(3, 9, 0xFF0000FFu)), false, 2);
  ExpectPlaced(board, {0, 0, 6, 4}, 0xFF0000FFu);
}

TEST(PlacePicture, RectangleFollowsTheFullSizeOfAReducedPicture) {
  // A 400 x 100 picture decoded at 1/4 (100 x 25) still takes 8 x 2 of an 8 x 8 board.
  Picture picture;
  picture.image = Solid(100, 25, 0xFF808080u);
  picture.Width = 400;
  picture.Height = 100;
  Board board;
  ASSERT_TRUE(board.Resize(8, 8));
  PlacePicture(board, picture, true, 2);
  ExpectPlaced(board, {0, 6, 8, 8}, 0xFF808080u);
}

TEST(PlacePicture, NoPictureClearsTheBoardToBlack) {
  Board board;
  ASSERT_TRUE(board.Resize(3, 3));
  PlacePicture(board, Picture{}, true, 0);
  ExpectPlaced(board, {}, 0);
}

// Fill: the rectangle covers the board, its corner at the anchor is the board's, and the
// source window is what of the picture lands on the board.

TEST(PlacementRect, FillCoversTheBoardFromTheAnchorAndCropsTheRest) {
  struct Case {
    std::int32_t bw, bh, iw, ih;
    std::int16_t point;
    PixelRect rect;
    SourceWindow window;  // of the picture at its own size
  } cases[] = {
      // A 4:3 photo on a 16:9 board: 1920 x 1440, 360 rows cropped (300 of the photo's).
      {1920, 1080, 1600, 1200, 0, {0, 0, 1920, 1440}, {0, 0, 1600, 900}},
      {1920, 1080, 1600, 1200, 1, {0, 0, 1920, 1440}, {0, 0, 1600, 900}},
      {1920, 1080, 1600, 1200, 2, {0, -360, 1920, 1080}, {0, 300, 1600, 900}},
      {1920, 1080, 1600, 1200, 3, {0, -360, 1920, 1080}, {0, 300, 1600, 900}},
      // A wide picture on a portrait board: the height decides, the width is cropped.
      {240, 320, 1024, 576, 0, {0, 0, 569, 320}, {0, 0, 432, 576}},
      {240, 320, 1024, 576, 1, {-329, 0, 240, 320}, {592, 0, 432, 576}},
      {240, 320, 1024, 576, 2, {0, 0, 569, 320}, {0, 0, 432, 576}},
      {240, 320, 1024, 576, 3, {-329, 0, 240, 320}, {592, 0, 432, 576}},
      // The board's own ratio: nothing cropped, the keep-ratio rectangle.
      {1024, 768, 800, 600, 3, {0, 0, 1024, 768}, {0, 0, 800, 600}},
      // Extreme ratios: a one-pixel line covers the board many times over; at least one
      // source pixel each way is kept.
      {1920, 1080, 1, 10000, 0, {0, 0, 1920, 19200000}, {0, 0, 1, 1}},
      {1920, 1080, 1, 10000, 3, {0, 1080 - 19200000, 1920, 1080}, {0, 9999, 1, 1}},
      {3840, 2160, 65535, 1, 1, {3840 - 141555600, 0, 3840, 2160}, {65533, 0, 2, 1}},
      {240, 320, 65535, 1, 2, {0, 0, 20971200, 320}, {0, 0, 1, 1}},
      // Halves go to the even neighbour: 4 x 3 on 10 x 10 is 13.333.. wide, 13.
      {10, 10, 4, 3, 1, {-3, 0, 10, 10}, {1, 0, 3, 3}},
      // Other anchors act as 0.
      {1920, 1080, 1600, 1200, -1, {0, 0, 1920, 1440}, {0, 0, 1600, 900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.iw << " x " << c.ih << " on " << c.bw << " x " << c.bh
                                    << " point " << c.point);
    const PixelRect r = PlacementRect(c.bw, c.bh, c.iw, c.ih, PictureFit::Fill, c.point);
    EXPECT_EQ(r, c.rect);
    EXPECT_TRUE(r.left <= 0 && r.top <= 0 && r.right >= c.bw && r.bottom >= c.bh);
    EXPECT_TRUE(r.left == 0 || r.right == c.bw);
    EXPECT_TRUE(r.top == 0 || r.bottom == c.bh);
    EXPECT_EQ(VisibleSource(r, c.bw, c.bh, c.iw, c.ih), c.window);
  }
  // Inside the board the window is the whole picture, whatever its decoded size.
  EXPECT_EQ(VisibleSource({0, 10, 100, 60}, 100, 80, 37, 19), (SourceWindow{0, 0, 37, 19}));
}

// A picture with no black pixel anywhere, unlike any part of itself: a shift shows.
Rgb32Image Gradient(int w, int h) {
  Rgb32Image image = Rgb32Image::New(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      test::SetColor(
          image, x, y,
          test::Rgb(40 + 200 * x / std::max(1, w - 1), 40 + 200 * y / std::max(1, h - 1), 90));
  return image;
}

TEST(PlacePicture, FillLeavesNoBlackPixelForEveryAnchorAndShape) {
  const test::ImageSize boards[] = {{240, 320}, {192, 108}, {64, 64}, {1, 1}, {300, 7}};
  const test::ImageSize pictures[] = {{160, 120}, {120, 160}, {1, 200}, {200, 1}, {64, 64}, {3, 2}};
  for (const test::ImageSize& b : boards)
    for (const test::ImageSize& p : pictures)
      for (std::int16_t point = 0; point < 4; ++point) {
        SCOPED_TRACE(testing::Message() << p.width << " x " << p.height << " on " << b.width
                                        << " x " << b.height << " point " << point);
        Board board;
        ASSERT_TRUE(board.Resize(b.width, b.height));
        PlacePicture(board, PictureOf(Gradient(p.width, p.height)), PictureFit::Fill, point);
        int black = 0;
        for (int y = 0; y < b.height; ++y)
          for (int x = 0; x < b.width; ++x) black += ColorAt(board.Image(), x, y) == kBlack;
        EXPECT_EQ(black, 0);
      }
}

TEST(PlacePicture, FillShowsThePartOnTheAnchorsSideThroughTheSameResampler) {
  // The board's own ratio: the very pixels of keeping the ratio.
  const Rgb32Image photo = Gradient(160, 90);
  Board kept, filled;
  ASSERT_TRUE(kept.Resize(64, 36));
  ASSERT_TRUE(filled.Resize(64, 36));
  PlacePicture(kept, PictureOf(photo.Copy()), PictureFit::KeepRatio, 3);
  PlacePicture(filled, PictureOf(photo.Copy()), PictureFit::Fill, 3);
  EXPECT_EQ(kept.Image(), filled.Image());

  // Cropped: the very pixels of resampling the visible window alone onto the board; the
  // bottom anchors show the bottom of the picture, the top ones its top.
  const Rgb32Image tall = Gradient(90, 160);
  for (std::int16_t point = 0; point < 4; ++point) {
    Board board;
    ASSERT_TRUE(board.Resize(64, 36));
    PlacePicture(board, PictureOf(tall.Copy()), PictureFit::Fill, point);
    const SourceWindow s =
        VisibleSource(PlacementRect(64, 36, 90, 160, PictureFit::Fill, point), 64, 36, 90, 160);
    EXPECT_EQ(s.top, point >= 2 ? 160 - s.height : 0) << point;
    Rgb32Image expected = Rgb32Image::New(64, 36);
    ASSERT_TRUE(ResampleInto(PartOf(tall, s.left, s.top, s.width, s.height), expected.View()));
    EXPECT_EQ(board.Image(), expected) << point;
  }

  // A picture decoded reduced keeps the full size's geometry: the window scales with it.
  Picture reduced = PictureOf(Gradient(40, 80));
  reduced.Width = 160;
  reduced.Height = 320;
  Board board;
  ASSERT_TRUE(board.Resize(64, 36));
  PlacePicture(board, reduced, PictureFit::Fill, 2);
  const SourceWindow s =
      VisibleSource(PlacementRect(64, 36, 160, 320, PictureFit::Fill, 2), 64, 36, 40, 80);
  EXPECT_EQ(s.top + s.height, 80);
  Rgb32Image expected = Rgb32Image::New(64, 36);
  ASSERT_TRUE(
      ResampleInto(PartOf(reduced.image, s.left, s.top, s.width, s.height), expected.View()));
  EXPECT_EQ(board.Image(), expected);
}

TEST(PlacePicture, ReservedByteIsOpaqueWhateverThePictureHeld) {
  // Transparent, were it alpha: the board has none and shows the colour.
  Board board;
  ASSERT_TRUE(board.Resize(4, 4));
  PlacePicture(board, PictureOf(Solid(2, 2, 0x00112233u)), false, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(test::PixelAt(board.Image(), x, y), 0xFF112233u);
}

// Rows of grey levels, for checking the resampling arithmetic on one channel.
Rgb32Image GreyRow(const std::vector<int>& levels) {
  Rgb32Image image = Rgb32Image::New(static_cast<int>(levels.size()), 1);
  for (int x = 0; x < image.Width(); ++x)
    test::SetColor(image, x, 0, test::Rgb(levels[x], levels[x], levels[x]));
  return image;
}

std::vector<int> ResampleRow(const Rgb32Image& source, int width) {
  Rgb32Image out = Rgb32Image::New(width, 1);
  EXPECT_TRUE(ResampleInto(source.View(), out.View()));
  std::vector<int> levels;
  for (int x = 0; x < width; ++x) {
    EXPECT_EQ(test::RedOf(ColorAt(out, x, 0)), test::BlueOf(ColorAt(out, x, 0)));
    levels.push_back(test::RedOf(ColorAt(out, x, 0)));
  }
  return levels;
}

// Pixel statistics of one channel (green) over a rectangle of an image.
struct Levels {
  double mean = 0;
  double deviation = 0;  // standard deviation
};
Levels GreenLevels(const Rgb32Image& image, PixelRect area) {
  double sum = 0, squares = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      const double v = test::GreenOf(ColorAt(image, x, y));
      sum += v;
      squares += v * v;
    }
  const double n = static_cast<double>(area.right - area.left) * (area.bottom - area.top);
  const double mean = sum / n;
  return {mean, std::sqrt(std::max(0.0, squares / n - mean * mean))};
}

Rgb32Image Resampled(const Rgb32Image& source, int width, int height, unsigned threads = 0) {
  Rgb32Image out = Rgb32Image::New(width, height);
  EXPECT_TRUE(ResampleInto(source.View(), out.View(), threads));
  return out;
}

// A pattern finer than the destination's pixels must turn grey, not come back as moire; one
// the destination can hold must keep its contrast. Area averaging left 1-px stripes
// shrunk 1920 -> 1280 with a deviation of 42.5 and smeared a pattern of 4-px period by 1.5x.
TEST(Resample, ShrinkingRemovesWhatTheDestinationCannotHoldAndKeepsTheRest) {
  struct Case {
    int period;  // source px per black-and-white cycle
    int from, to;
    double maxDeviation, minDeviation;
  } cases[] = {
      {2, 1920, 1280, 3.0, 0.0},   // 1-px stripes at 1.5x: above the destination's Nyquist
      {2, 900, 300, 1.0, 0.0},     // and at 3x
      {3, 1500, 750, 8.0, 0.0},    // period 1.5 destination px (a box leaves 60)
      {8, 1500, 1000, 999, 80.0},  // period 5.3 destination px: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "period " << c.period << ", " << c.from << " -> " << c.to);
    Rgb32Image stripes = Rgb32Image::New(c.from, 8);
    for (int x = 0; x < c.from; ++x)
      for (int y = 0; y < 8; ++y)
        test::SetColor(stripes, x, y, x % c.period < c.period / 2.0 ? 0xFFFFFFFFu : kBlack);
    const Rgb32Image out = Resampled(stripes, c.to, 8);
    // Away from the ends, where the kernel's window is cut.
    const Levels inner = GreenLevels(out, PixelRect{8, 0, c.to - 8, 8});
    EXPECT_LE(inner.deviation, c.maxDeviation);
    EXPECT_GE(inner.deviation, c.minDeviation);
    EXPECT_NEAR(inner.mean, 255.0 * std::ceil(c.period / 2.0) / c.period, 4.0);
  }
}

// The zone plate's rings grow finer outwards, up to the source's own Nyquist frequency at
// the edge. Shrunk 4x, every ring beyond the destination's Nyquist must fade to flat grey:
// what is left there is aliasing. On this plate a 4x4 box average leaves an RMS of 16.7
// levels there, Lanczos3 7.0.
TEST(Resample, ZonePlateShrunkFourfoldHasLittleAliasing) {
  constexpr int kSource = 800, kDest = 200;
  Rgb32Image plate = Rgb32Image::New(kSource, kSource);
  const double k = std::numbers::pi / kSource;  // local frequency r / kSource cycles/px
  for (int y = 0; y < kSource; ++y)
    for (int x = 0; x < kSource; ++x) {
      const double r2 = std::pow(x + 0.5 - kSource / 2.0, 2) + std::pow(y + 0.5 - kSource / 2.0, 2);
      const int v = static_cast<int>(std::lround(127.5 + 127.5 * std::cos(k * r2)));
      test::SetColor(plate, x, y, test::Rgb(v, v, v));
    }
  for (unsigned threads : {1u, 3u}) {
    const Rgb32Image out = Resampled(plate, kDest, kDest, threads);
    // Destination pixels whose source frequency lies 10 % or more above the destination's
    // Nyquist (0.5 / 4 cycles per source px), away from the border.
    double squares = 0;
    int n = 0;
    for (int y = 4; y < kDest - 4; ++y)
      for (int x = 4; x < kDest - 4; ++x) {
        const double r = std::hypot((x + 0.5) * 4 - kSource / 2.0, (y + 0.5) * 4 - kSource / 2.0);
        if (r / kSource < 1.1 * 0.125 || r > kSource / 2.0) continue;
        const double d = test::GreenOf(ColorAt(out, x, y)) - 127.5;
        squares += d * d;
        ++n;
      }
    ASSERT_GT(n, 1000);
    EXPECT_LT(std::sqrt(squares / n), 8.0) << threads << " threads";
  }
}

TEST(Resample, EnlargingInterpolatesTheSamplesAndKeepsRampsStraight) {
  // Enlarged 3x, every third destination pixel sits on a source pixel and takes its value.
  const std::vector<int> levels = {0, 200, 30, 90, 255, 10, 140};
  const std::vector<int> enlarged = ResampleRow(GreyRow(levels), 21);
  for (std::size_t s = 0; s < levels.size(); ++s) EXPECT_EQ(enlarged[3 * s + 1], levels[s]);
  // Inside a ramp (away from its ends), the cubic adds nothing to a straight line.
  std::vector<int> ramp;
  for (int i = 0; i < 20; ++i) ramp.push_back(10 * i);
  const std::vector<int> out = ResampleRow(GreyRow(ramp), 80);
  for (int d = 8; d < 72; ++d)
    EXPECT_NEAR(out[static_cast<std::size_t>(d)], 10 * ((d + 0.5) / 4 - 0.5), 0.51) << d;
  EXPECT_EQ(ResampleRow(GreyRow({40}), 3), (std::vector<int>{40, 40, 40}));
}

TEST(Resample, SolidColoursStayExactAtEveryRatio) {
  for (std::uint32_t color : {0xFFFFFFFFu, kBlack, 0xFF01FE7Fu}) {
    for (auto [sw, sh, dw, dh] :
         {std::array{7, 5, 3, 2},
          {3, 2, 7, 5},
          {1, 1, 9, 4},
          {100, 3, 7, 300},
          {13, 13, 13, 13},
          // So long that a kernel as wide as the factor would need 18 million weights.
          {3000000, 1, 100, 1}}) {
      const Rgb32Image source = Solid(sw, sh, color);
      Rgb32Image out = Rgb32Image::New(dw, dh);
      ASSERT_TRUE(ResampleInto(source.View(), out.View()));
      for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
          ASSERT_EQ(ColorAt(out, x, y), color) << sw << "x" << sh << " -> " << dw << "x" << dh;
    }
  }
}

TEST(Resample, AxisWeightsSumToOneAndReachAsFarAsTheKernel) {
  for (auto [n, m] :
       {std::pair{10, 4}, {4, 10}, {1000, 7}, {7, 1000}, {5, 5}, {3, 1}, {1, 3}, {1920, 1280}}) {
    SCOPED_TRACE(testing::Message() << n << " -> " << m);
    const ResampleAxis axis = MakeResampleAxis(n, m);
    std::vector<double> used(static_cast<std::size_t>(n), 0.0);
    for (int d = 0; d < m; ++d) {
      double sum = 0;
      ASSERT_GE(axis.first[d], 0);
      ASSERT_LE(axis.first[d] + axis.count[d], n);
      ASSERT_LE(axis.count[d], axis.taps);
      for (int k = 0; k < axis.count[d]; ++k) {
        const float w = axis.weights[static_cast<std::size_t>(d * axis.taps + k)];
        sum += w;
        used[static_cast<std::size_t>(axis.first[d] + k)] += w;
      }
      EXPECT_NEAR(sum, 1.0, 1e-6) << "at " << d;
    }
    // Lanczos3 reaches 3 destination px to each side, Catmull-Rom 2 source px.
    const double reach = n > m ? 6.0 * n / m : 4.0;
    EXPECT_LE(axis.taps, std::min<double>(n, std::ceil(reach) + 1));
    if (n >= 3 * m) {
      EXPECT_GE(axis.taps, std::min<double>(n, std::floor(reach) - 1));
    }
    // Shrinking: away from the ends every source pixel weighs about m / n in all, so that
    // no column of the source comes out brighter than its neighbours.
    if (n > m && m > 12) {
      for (int s = n / 8; s < n - n / 8; ++s) {
        EXPECT_NEAR(used[static_cast<std::size_t>(s)], static_cast<double>(m) / n, 0.01 * m / n)
            << "source " << s;
      }
    }
  }
}

TEST(Resample, BandsInParallelGiveTheSameRowsAsOneThread) {
  Rgb32Image source = Rgb32Image::New(701, 389);
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x)
      test::SetColor(source, x, y, test::Rgb((x * 7 + y) % 256, (x ^ y) % 256, (x * y) % 256));
  // Enlarged, shrunk, and shrunk across while enlarged down.
  for (test::ImageSize size : {test::ImageSize{1000, 600}, {233, 97}, {300, 700}}) {
    const Rgb32Image one = Resampled(source, size.width, size.height, 1);
    for (unsigned threads : {2u, 5u, 8u})
      EXPECT_EQ(Resampled(source, size.width, size.height, threads), one)
          << size.width << " x " << size.height << ", " << threads << " threads";
  }
}

// The separable filter in double precision at one destination pixel, for comparing either
// order of the passes.
std::uint32_t ReferencePixel(const Rgb32Image& source, const ResampleAxis& hx,
                             const ResampleAxis& vy, int x, int y) {
  double sum[3] = {0, 0, 0};
  for (int j = 0; j < vy.count[y]; ++j) {
    for (int i = 0; i < hx.count[x]; ++i) {
      const double w = double{vy.weights[static_cast<std::size_t>(y * vy.taps + j)]} *
                       hx.weights[static_cast<std::size_t>(x * hx.taps + i)];
      const std::uint32_t p = ColorAt(source, hx.first[x] + i, vy.first[y] + j);
      sum[0] += w * test::RedOf(p);
      sum[1] += w * test::GreenOf(p);
      sum[2] += w * test::BlueOf(p);
    }
  }
  auto level = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
  return test::Rgb(level(sum[0]), level(sum[1]), level(sum[2]));
}

int Distance(std::uint32_t a, std::uint32_t b) {
  return std::abs(test::RedOf(a) - test::RedOf(b)) + std::abs(test::GreenOf(a) - test::GreenOf(b)) +
         std::abs(test::BlueOf(a) - test::BlueOf(b));
}

Rgb32Image Pattern(int width, int height) {
  Rgb32Image source = Rgb32Image::New(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      test::SetColor(source, x, y,
                     test::Rgb((x * 7 + y * 31) % 256, (x ^ (y * 5)) % 256, (x * y) % 256));
  return source;
}

// Usual shrinking and enlarging, and a wide strip enlarged downwards (which resamples across
// first): the same filter either way, within a unit of rounding.
TEST(Resample, BothOrdersOfThePassesMatchTheFilter) {
  for (auto [sw, sh, dw, dh] : {std::array{97, 61, 40, 23},
                                {40, 23, 97, 61},
                                {900, 3, 20, 50},
                                {5000, 2, 7, 9},
                                {3, 5000, 9, 7}}) {
    const Rgb32Image source = Pattern(sw, sh);
    Rgb32Image out = Rgb32Image::New(dw, dh);
    ASSERT_TRUE(ResampleInto(source.View(), out.View()));
    const ResampleAxis hx = MakeResampleAxis(sw, dw), vy = MakeResampleAxis(sh, dh);
    for (int y = 0; y < dh; ++y) {
      for (int x = 0; x < dw; ++x) {
        ASSERT_LE(Distance(ColorAt(out, x, y), ReferencePixel(source, hx, vy, x, y)), 1)
            << sw << "x" << sh << " -> " << dw << "x" << dh << " at " << x << "," << y;
      }
    }
  }
}

// Found by fuzzing: an RLE8 BMP of 2 424 836 x 3 px stretched over 640 x 480 summed every
// source row across its whole width for each of the 480 rows (billions of sums; the drop
// never ended). Resampled across first, it takes a few million.
TEST(Resample, AWideStripEnlargedDownwardsFinishesQuickly) {
  // The shape of a strip the fuzzer found (as an RLE8 file, now refused for claiming more
  // pixels than its data could paint), with a pattern of its own.
  PictureLoadResult loaded;
  loaded.picture.image = Rgb32Image::New(2424836, 3);
  ASSERT_FALSE(loaded.picture.image.IsNull());
  for (int y = 0; y < 3; ++y) {
    std::uint32_t* row = loaded.picture.image.Row(y);
    for (int x = 0; x < 2424836; ++x)
      row[x] = 0xFF000000u | static_cast<std::uint32_t>((x * 2654435761u) >> 8 ^ y * 0x50A0F0u);
  }
  loaded.picture.Width = 2424836;
  loaded.picture.Height = 3;
  Board board;
  ASSERT_TRUE(board.Resize(640, 480));
  const auto start = std::chrono::steady_clock::now();
  PlacePicture(board, loaded.picture, false, 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, test::kHangDeadline);
  // A strip two million pixels wide, stretched: each column of the board averages about
  // 3789 source columns, and the middle row lies between the strip's rows.
  const Rgb32Image& strip = loaded.picture.image;
  const ResampleAxis hx = MakeResampleAxis(strip.Width(), 640);
  const ResampleAxis vy = MakeResampleAxis(strip.Height(), 480);
  for (int y : {0, 239, 479})
    for (int x : {0, 320, 639})
      EXPECT_LE(Distance(ColorAt(board.Image(), x, y), ReferencePixel(strip, hx, vy, x, y)), 1);
}

}  // namespace
}  // namespace morvi
