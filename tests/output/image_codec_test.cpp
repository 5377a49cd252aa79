// The encoders that work in strips on every core: each file must decode to the board's
// pixels exactly (PNG, BMP) or as one whole-picture encoding would (JPEG), and be the same
// bytes for any number of threads.

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "output/bmp_encode.h"
#include "output/jpeg_encode.h"
#include "output/png_encode.h"
#include "output/strip_pipeline.h"

namespace morvi {
namespace {

// A photo-like gradient with noise and hard-edged marks; sizes chosen so that the larger
// ones span several strips of every encoder.
QImage Picture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  std::uint32_t noise = 7;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int n = static_cast<int>(noise >> 28);
      row[x] = (x + 2 * y) % 29 == 0 ? qRgb(250, 250, 250)
                                     : qRgb((x * 3 + n) % 256, (y + n) % 256, (x ^ y) % 256);
    }
  }
  return image;
}

struct Collected {
  std::string bytes;
  ByteWriter writer() {
    return [this](const unsigned char* p, std::size_t n) {
      bytes.append(reinterpret_cast<const char*>(p), n);
      return true;
    };
  }
};

// A slow writer must not let the strips pile up: a BMP band is as large as its rows.
TEST(InOrderStrips, HandsOnInOrderAndHoldsFewStripsWhenWritingIsSlow) {
  std::atomic<int> held{0}, most{0};
  std::vector<int> order;
  const bool all = InOrderStrips<int>(
      60, 4,
      [&](int k) {
        const int now = ++held;
        for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
        }
        return k;
      },
      [&](int k, int strip) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        --held;
        order.push_back(strip);
        return k < 59;
      });
  EXPECT_FALSE(all);  // the last consume said stop
  ASSERT_EQ(order.size(), 60u);
  for (int k = 0; k < 60; ++k) EXPECT_EQ(order[static_cast<std::size_t>(k)], k);
  EXPECT_LE(most, 2 * 4 + 1);
}

const QSize kSizes[] = {{1, 1}, {37, 5}, {700, 600}, {3000, 400}, {1001, 301}, {9, 2000}};

QImage Decoded(const std::string& bytes) {
  QImage image;
  image.loadFromData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return image.convertToFormat(QImage::Format_RGB32);
}

// The lossless encoders, each with a writer and a thread count.
using LosslessEncoder = std::string (*)(const QImage&, const ByteWriter&, unsigned);
const struct {
  const char* name;
  LosslessEncoder encode;
} kLossless[] = {
    {"PNG", [](const QImage& image, const ByteWriter& write,
               unsigned threads) { return EncodePng(image, 2, write, threads); }},
    {"BMP", [](const QImage& image, const ByteWriter& write,
               unsigned threads) { return EncodeBmp24(image, write, threads); }},
};

// For PNG, libpng checks every chunk's CRC and zlib the stream's Adler-32.
TEST(LosslessEncoders, DecodeToTheSamePixelsAndBytesDoNotDependOnThreads) {
  for (const auto& encoder : kLossless) {
    for (QSize size : kSizes) {
      SCOPED_TRACE(testing::Message()
                   << encoder.name << " " << size.width() << " x " << size.height());
      const QImage picture = Picture(size.width(), size.height());
      Collected one, many;
      ASSERT_EQ(encoder.encode(picture, one.writer(), 1), "");
      ASSERT_EQ(encoder.encode(picture, many.writer(), 6), "");
      EXPECT_EQ(one.bytes, many.bytes);
      EXPECT_EQ(Decoded(one.bytes), picture);
    }
  }
}

TEST(LosslessEncoders, AFailedWriteStopsTheEncoding) {
  const QImage picture = Picture(3000, 400);
  for (const auto& encoder : kLossless) {
    SCOPED_TRACE(encoder.name);
    int calls = 0;
    const std::string error = encoder.encode(
        picture, [&](const unsigned char*, std::size_t) { return ++calls < 5; }, 4);
    EXPECT_EQ(error, "write failed");
    EXPECT_EQ(calls, 5);
  }
}

std::vector<unsigned char> TjDecode(const std::string& jpeg, int width, int height) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
  tjhandle handle = tjInitDecompress();
  const int status =
      tjDecompress2(handle, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(),
                    pixels.data(), width, width * 3, height, TJPF_RGB, TJFLAG_ACCURATEDCT);
  EXPECT_EQ(status, 0) << tjGetErrorStr2(handle);
  tjDestroy(handle);
  return pixels;
}

// Bands joined by restart markers code every block as the whole picture encoded at once
// would, so the decoded pixels are identical.
TEST(EncodeJpeg444, BandsJoinedByRestartMarkersDecodeAsOneWholeEncoding) {
  for (QSize size : kSizes) {
    SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
    const QImage picture = Picture(size.width(), size.height());
    Collected one, many;
    ASSERT_EQ(EncodeJpeg444(picture, 85, one.writer(), 1), "");
    ASSERT_EQ(EncodeJpeg444(picture, 85, many.writer(), 7), "");
    EXPECT_EQ(one.bytes, many.bytes);

    tjhandle handle = tjInitCompress();
    unsigned char* whole = nullptr;
    unsigned long wholeSize = 0;
    ASSERT_EQ(tjCompress2(handle, picture.constBits(), picture.width(),
                          static_cast<int>(picture.bytesPerLine()), picture.height(), TJPF_BGRX,
                          &whole, &wholeSize, TJSAMP_444, 85, TJFLAG_ACCURATEDCT),
              0);
    const std::string reference(reinterpret_cast<const char*>(whole), wholeSize);
    tjFree(whole);
    tjDestroy(handle);
    EXPECT_EQ(TjDecode(one.bytes, size.width(), size.height()),
              TjDecode(reference, size.width(), size.height()));
    // Baseline, one frame of the whole height.
    const std::size_t sof = one.bytes.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    EXPECT_EQ((static_cast<unsigned char>(one.bytes[sof + 5]) << 8) |
                  static_cast<unsigned char>(one.bytes[sof + 6]),
              size.height());
  }
}

TEST(EncodeJpeg444, AFailedWriteStopsTheEncoding) {
  const QImage picture = Picture(3000, 400);
  int calls = 0;
  const std::string error = EncodeJpeg444(
      picture, 50, [&](const unsigned char*, std::size_t) { return ++calls < 3; }, 4);
  EXPECT_EQ(error, "write failed");
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace morvi
