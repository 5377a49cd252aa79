#include "compose/placement.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "compose/placement_resample.h"
#include "tests/support/test_support.h"

namespace morvi {

// For gtest's messages (found by argument-dependent lookup).
void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << '(' << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ')';
}

namespace {

constexpr QRgb kBlack = 0xFF000000u;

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

QImage Solid(int w, int h, QRgb color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

Picture PictureOf(QImage image) {
  Picture p;
  p.Width = image.width();
  p.Height = image.height();
  p.image = std::move(image);
  return p;
}

// Every pixel of the board is the picture's colour inside `inside` and black elsewhere.
void ExpectPlaced(const Board& board, const PixelRect& inside, QRgb color) {
  for (int y = 0; y < board.Height(); ++y)
    for (int x = 0; x < board.Width(); ++x) {
      const bool in = x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
      ASSERT_EQ(board.Image().pixel(x, y), in ? color : kBlack) << x << ", " << y;
    }
}

TEST(PlacePicture, LeavesBlackBandsOnTheSideAwayFromTheAnchor) {
  const QRgb red = 0xFFFF0000u;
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

TEST(PlacePicture, ReservedByteIsOpaqueWhateverThePictureHeld) {
  QImage argb(2, 2, QImage::Format_ARGB32);
  argb.fill(0x00112233u);  // transparent; the board has no alpha and shows the colour
  Board board;
  ASSERT_TRUE(board.Resize(4, 4));
  PlacePicture(board, PictureOf(argb), false, 0);
  ExpectPlaced(board, {0, 0, 4, 4}, 0xFF112233u);
}

// Rows of grey levels, for checking the resampling arithmetic on one channel.
QImage GreyRow(const std::vector<int>& levels) {
  QImage image(static_cast<int>(levels.size()), 1, QImage::Format_RGB32);
  for (int x = 0; x < image.width(); ++x)
    image.setPixel(x, 0, qRgb(levels[x], levels[x], levels[x]));
  return image;
}

std::vector<int> ResampleRow(const QImage& source, int width) {
  QImage out(width, 1, QImage::Format_RGB32);
  EXPECT_TRUE(ResampleInto(source, out.bits(), out.bytesPerLine(), width, 1));
  std::vector<int> levels;
  for (int x = 0; x < width; ++x) {
    EXPECT_EQ(qRed(out.pixel(x, 0)), qBlue(out.pixel(x, 0)));
    levels.push_back(qRed(out.pixel(x, 0)));
  }
  return levels;
}

TEST(Resample, ShrinkingAveragesByArea) {
  // Each of 4 destination pixels covers 2.5 source pixels.
  EXPECT_EQ(ResampleRow(GreyRow({0, 10, 20, 30, 40, 50, 60, 70, 80, 90}), 4),
            (std::vector<int>{8, 32, 58, 82}));
  // A one-pixel checkerboard shrunk by 3 gives 4/9 or 5/9 white, not black or white as
  // point sampling would.
  QImage checker(9, 9, QImage::Format_RGB32);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) checker.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFFu : kBlack);
  QImage out(3, 3, QImage::Format_RGB32);
  ASSERT_TRUE(ResampleInto(checker, out.bits(), out.bytesPerLine(), 3, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(qGreen(out.pixel(x, y)), (x + y) % 2 ? 142 : 113);
}

TEST(Resample, EnlargingInterpolatesLinearly) {
  EXPECT_EQ(ResampleRow(GreyRow({0, 100}), 4), (std::vector<int>{0, 25, 75, 100}));
  EXPECT_EQ(ResampleRow(GreyRow({40}), 3), (std::vector<int>{40, 40, 40}));
}

TEST(Resample, SolidColoursStayExactAtEveryRatio) {
  for (QRgb color : {0xFFFFFFFFu, kBlack, 0xFF01FE7Fu}) {
    for (auto [sw, sh, dw, dh] :
         {std::array{7, 5, 3, 2}, {3, 2, 7, 5}, {1, 1, 9, 4}, {100, 3, 7, 300}, {13, 13, 13, 13}}) {
      const QImage source = Solid(sw, sh, color);
      QImage out(dw, dh, QImage::Format_RGB32);
      ASSERT_TRUE(ResampleInto(source, out.bits(), out.bytesPerLine(), dw, dh));
      for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
          ASSERT_EQ(out.pixel(x, y), color) << sw << "x" << sh << " -> " << dw << "x" << dh;
    }
  }
}

TEST(Resample, AxisWeightsCoverEverySourcePixelOnceInAll) {
  for (auto [n, m] : {std::pair{10, 4}, {4, 10}, {1000, 7}, {7, 1000}, {5, 5}, {3, 1}, {1, 3}}) {
    const ResampleAxis axis = MakeResampleAxis(n, m);
    std::vector<double> used(static_cast<std::size_t>(n), 0.0);
    for (int d = 0; d < m; ++d) {
      double sum = 0;
      ASSERT_GE(axis.first[d], 0);
      ASSERT_LE(axis.first[d] + axis.count[d], n);
      ASSERT_LE(axis.count[d], axis.taps);
      for (int k = 0; k < axis.count[d]; ++k) {
        const float w = axis.weights[static_cast<std::size_t>(d * axis.taps + k)];
        EXPECT_GE(w, 0.0f);
        sum += w;
        used[static_cast<std::size_t>(axis.first[d] + k)] += w;
      }
      EXPECT_NEAR(sum, 1.0, 1e-6) << n << " -> " << m << " at " << d;
    }
    // Shrinking: every source pixel weighs m / n in all.
    if (n > m) {
      for (double u : used) EXPECT_NEAR(u, static_cast<double>(m) / n, 1e-5);
    }
  }
}

TEST(Resample, BandsInParallelGiveTheSameRowsAsOneThread) {
  QImage source(701, 389, QImage::Format_RGB32);
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x)
      source.setPixel(x, y, qRgb((x * 7 + y) % 256, (x ^ y) % 256, (x * y) % 256));
  QImage one(1000, 600, QImage::Format_RGB32);
  QImage many(1000, 600, QImage::Format_RGB32);
  ASSERT_TRUE(ResampleInto(source, one.bits(), one.bytesPerLine(), 1000, 600, 1));
  ASSERT_TRUE(ResampleInto(source, many.bits(), many.bytesPerLine(), 1000, 600, 8));
  EXPECT_EQ(one, many);
}

// The separable filter in double precision at one destination pixel, for comparing either
// order of the passes.
QRgb ReferencePixel(const QImage& source, const ResampleAxis& hx, const ResampleAxis& vy, int x,
                    int y) {
  double sum[3] = {0, 0, 0};
  for (int j = 0; j < vy.count[y]; ++j) {
    for (int i = 0; i < hx.count[x]; ++i) {
      const double w = double{vy.weights[static_cast<std::size_t>(y * vy.taps + j)]} *
                       hx.weights[static_cast<std::size_t>(x * hx.taps + i)];
      const QRgb p = source.pixel(hx.first[x] + i, vy.first[y] + j);
      sum[0] += w * qRed(p);
      sum[1] += w * qGreen(p);
      sum[2] += w * qBlue(p);
    }
  }
  return qRgb(static_cast<int>(std::lround(sum[0])), static_cast<int>(std::lround(sum[1])),
              static_cast<int>(std::lround(sum[2])));
}

int Distance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
         std::abs(qBlue(a) - qBlue(b));
}

QImage Pattern(int width, int height) {
  QImage source(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      source.setPixel(x, y, qRgb((x * 7 + y * 31) % 256, (x ^ (y * 5)) % 256, (x * y) % 256));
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
    const QImage source = Pattern(sw, sh);
    QImage out(dw, dh, QImage::Format_RGB32);
    ASSERT_TRUE(ResampleInto(source, out.bits(), out.bytesPerLine(), dw, dh));
    const ResampleAxis hx = MakeResampleAxis(sw, dw), vy = MakeResampleAxis(sh, dh);
    for (int y = 0; y < dh; ++y) {
      for (int x = 0; x < dw; ++x) {
        ASSERT_LE(Distance(out.pixel(x, y), ReferencePixel(source, hx, vy, x, y)), 1)
            << sw << "x" << sh << " -> " << dw << "x" << dh << " at " << x << "," << y;
      }
    }
  }
}

// Found by fuzzing: an RLE8 BMP of 2 424 836 x 3 px stretched over 640 x 480 summed every
// source row across its whole width for each of the 480 rows (billions of sums; the drop
// never ended). Resampled across first, it takes a few million.
TEST(Resample, AWideStripEnlargedDownwardsFinishesQuickly) {
  const std::filesystem::path fixture =
      test::FixturePath("fixtures/pictures/fuzz_rle8_wide_strip.bmp");
  const PictureLoadResult loaded = LoadPicture(fixture, 640, 480, false);
  ASSERT_EQ(loaded.error, PictureError::None) << loaded.detail;
  ASSERT_EQ(loaded.picture.image.size(), QSize(2424836, 3));
  Board board;
  ASSERT_TRUE(board.Resize(640, 480));
  const auto start = std::chrono::steady_clock::now();
  PlacePicture(board, loaded.picture, false, 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(10));
  // A strip two million pixels wide, stretched: each column of the board averages about
  // 3789 source columns, and the middle row lies between the strip's rows.
  const QImage& strip = loaded.picture.image;
  const ResampleAxis hx = MakeResampleAxis(strip.width(), 640);
  const ResampleAxis vy = MakeResampleAxis(strip.height(), 480);
  for (int y : {0, 239, 479})
    for (int x : {0, 320, 639})
      EXPECT_LE(Distance(board.Image().pixel(x, y), ReferencePixel(strip, hx, vy, x, y)), 1);
}

}  // namespace
}  // namespace morvi
