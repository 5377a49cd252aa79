// Qt's own readers (libpng, libjpeg, its BMP reader) as a second, independent judge of the
// files the encoders write; the Qt-free tests read them back through tests/output/read_back.h.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "output/bmp_encode.h"
#include "output/image_output.h"
#include "output/png_encode.h"
#include "tests/output/read_back.h"
#include "tests/support/qt_image.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

// Every pixel unlike its neighbours; `noise` adds a part no encoder can squeeze away.
Rgb32Image Pattern(int width, int height, bool noise) {
  Rgb32Image image = Rgb32Image::New(width, height);
  std::uint32_t seed = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int n = noise ? static_cast<int>((seed >> 16) % 64) : 0;
      image.Row(y)[x] = test::Rgb((x * 37 + n) % 256, (y * 53 + n) % 256, (x * y + 91) % 256);
    }
  return image;
}

// Qt's reading of `bytes`, the format judged from the content.
struct QtRead {
  std::string format;
  Rgb32Image image;
};
QtRead ReadWithQt(const std::string& bytes) {
  QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  QtRead read{reader.format().toStdString(), {}};
  const QImage image = reader.read();
  if (!image.isNull()) read.image = test::ToRgb32Image(image);
  return read;
}

TEST(QtOracle, SavedFilesAreWhatTheirContentSaysAndHoldTheBoard) {
  const struct {
    std::int16_t format;
    const char* qtFormat;
    bool lossless;
  } cases[] = {{0, "bmp", true}, {1, "jpeg", false}, {2, "png", true}};
  Board board;
  board.Image() = Pattern(40, 24, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.qtFormat);
    test::TempDir dir;
    const SaveResult result =
        SaveBoardImage(board, 37, 19, c.format, (dir / "morvi").string(), 90, 0);
    ASSERT_TRUE(result.ok) << result.reason;
    const std::string bytes = test::ReadFile(result.fileName);
    const QtRead qt = ReadWithQt(bytes);
    EXPECT_EQ(qt.format, c.qtFormat);
    ASSERT_EQ(test::SizeOf(qt.image), (test::ImageSize{37, 19}));
    long long totalError = 0;
    int worst = 0;
    for (int y = 0; y < 19; ++y)
      for (int x = 0; x < 37; ++x) {
        const std::uint32_t want = test::ColorAt(board.Image(), x, y),
                            got = test::ColorAt(qt.image, x, y);
        for (int shift : {0, 8, 16}) {
          const int d = std::abs(static_cast<int>((want >> shift & 0xFF)) -
                                 static_cast<int>((got >> shift & 0xFF)));
          totalError += d;
          worst = std::max(worst, d);
        }
      }
    if (c.lossless) {
      EXPECT_EQ(worst, 0);
      // The test's own reader agrees with Qt's.
      EXPECT_TRUE(test::SamePixels(test::ReadBack(bytes), qt.image));
    } else {
      EXPECT_LT(static_cast<double>(totalError) / (37 * 19 * 3), 6.0);
      EXPECT_LT(worst, 40);
    }
  }
}

// Where the strips meet: one row a strip, one strip for the whole picture, more strips than
// threads, every effort.
TEST(QtOracle, TheLosslessEncodersFilesReadBackExactly) {
  const test::ImageSize sizes[] = {{1, 1},    {37, 5},     {700, 600},
                                   {9, 2000}, {350000, 3}, {1200, 3000}};
  for (const test::ImageSize size : sizes) {
    const Rgb32Image picture = Pattern(size.width, size.height, true);
    for (int encoder = 0; encoder < 4; ++encoder) {
      SCOPED_TRACE(testing::Message()
                   << size.width << " x " << size.height << ", encoder " << encoder);
      std::string bytes;
      const ByteWriter write = [&bytes](const unsigned char* p, std::size_t n) {
        bytes.append(reinterpret_cast<const char*>(p), n);
        return true;
      };
      const PngEffort efforts[] = {PngEffort::Fast, PngEffort::Smaller, PngEffort::Smallest};
      ASSERT_EQ(encoder == 3 ? EncodeBmp24(picture.View(), write, 8)
                             : EncodePng(picture.View(), efforts[encoder], write, 8),
                "");
      const QtRead qt = ReadWithQt(bytes);
      EXPECT_TRUE(test::SamePixels(qt.image, picture));
      EXPECT_TRUE(test::SamePixels(test::ReadBack(bytes), qt.image));
    }
  }
}

}  // namespace
}  // namespace morvi
