// The encoders that work in strips on every core: each file must decode to the board's
// pixels exactly (PNG, BMP) or as one whole-picture encoding would (JPEG), and be the same
// bytes for any number of threads.

#include <gtest/gtest.h>
#include <turbojpeg.h>
// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "output/bmp_encode.h"
#include "output/jpeg_encode.h"
#include "output/png_encode.h"
#include "output/strip_pipeline.h"
#include "tests/output/read_back.h"
#include "tests/support/rgb32_test.h"

namespace morvi {
namespace {

// A photo-like gradient with noise and hard-edged marks; sizes chosen so that the larger
// ones span several strips of every encoder.
Rgb32Image Picture(int width, int height) {
  Rgb32Image image = Rgb32Image::New(width, height);
  std::uint32_t noise = 7;
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = image.Row(y);
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int n = static_cast<int>(noise >> 28);
      row[x] = (x + 2 * y) % 29 == 0 ? test::Rgb(250, 250, 250)
                                     : test::Rgb((x * 3 + n) % 256, (y + n) % 256, (x ^ y) % 256);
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

const test::ImageSize kSizes[] = {{1, 1}, {37, 5}, {700, 600}, {3000, 400}, {1001, 301}, {9, 2000}};

Rgb32Image Decoded(const std::string& bytes) { return test::ReadBack(bytes); }

// The lossless encoders, each with a writer and a thread count.
using LosslessEncoder = std::string (*)(const Rgb32Image&, const ByteWriter&, unsigned);
const struct {
  const char* name;
  LosslessEncoder encode;
} kLossless[] = {
    {"PNG",
     [](const Rgb32Image& image, const ByteWriter& write, unsigned threads) {
       return EncodePng(image.View(), PngEffort::Fast, write, threads);
     }},
    {"BMP", [](const Rgb32Image& image, const ByteWriter& write,
               unsigned threads) { return EncodeBmp24(image.View(), write, threads); }},
};

// For PNG, the reader checks every chunk's CRC and zlib the stream's Adler-32.
TEST(LosslessEncoders, DecodeToTheSamePixelsAndBytesDoNotDependOnThreads) {
  for (const auto& encoder : kLossless) {
    for (test::ImageSize size : kSizes) {
      SCOPED_TRACE(testing::Message() << encoder.name << " " << size.width << " x " << size.height);
      const Rgb32Image picture = Picture(size.width, size.height);
      Collected one, many;
      ASSERT_EQ(encoder.encode(picture, one.writer(), 1), "");
      ASSERT_EQ(encoder.encode(picture, many.writer(), 6), "");
      EXPECT_EQ(one.bytes, many.bytes);
      EXPECT_EQ(Decoded(one.bytes), picture);
    }
  }
}

// The zlib stream that the IDAT chunks of `png` make together, inflated by zlib itself
// (which checks the Adler-32); empty if zlib refuses it or finds bytes after its end.
std::string InflatedIdat(const std::string& png) {
  std::string stream;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const auto byte = [&](std::size_t i) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(png[i]));
    };
    const std::size_t length =
        byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    if (png.compare(at + 4, 4, "IDAT") == 0) stream += png.substr(at + 8, length);
    at += 12 + length;
  }
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return {};
  std::string out;
  char buffer[65536];
  zs.next_in = reinterpret_cast<Bytef*>(stream.data());
  zs.avail_in = static_cast<uInt>(stream.size());
  int status = Z_OK;
  while (status == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = sizeof buffer;
    status = inflate(&zs, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - zs.avail_out);
  }
  const bool whole = status == Z_STREAM_END && zs.avail_in == 0;
  inflateEnd(&zs);
  return whole ? out : std::string();
}

// Where the strips meet: strips of one row, one strip for the whole picture, rows wider
// than a strip, more strips than threads, and each effort, whose strips may mix ISA-L's and
// zlib's blocks. zlib must inflate the stream whole and the pixels read back exactly.
TEST(EncodePng, StripEdgesMakeOneStreamThatReadsBackExactly) {
  const struct {
    const char* what;
    test::ImageSize size;
  } pictures[] = {
      {"1 x 1", {1, 1}},
      {"a single strip", {9, 2000}},
      {"rows wider than a strip: one row a strip", {350000, 3}},
      {"more strips than threads", {1200, 3000}},
  };
  for (const auto& picture : pictures) {
    const Rgb32Image image = Picture(picture.size.width, picture.size.height);
    for (PngEffort effort : {PngEffort::Fast, PngEffort::Smaller, PngEffort::Smallest}) {
      SCOPED_TRACE(testing::Message() << picture.what << ", effort " << static_cast<int>(effort));
      Collected one, eight;
      ASSERT_EQ(EncodePng(image.View(), effort, one.writer(), 1), "");
      ASSERT_EQ(EncodePng(image.View(), effort, eight.writer(), 8), "");
      EXPECT_EQ(one.bytes, eight.bytes);
      EXPECT_EQ(InflatedIdat(one.bytes).size(),
                static_cast<std::size_t>(image.Height()) * (3 * image.Width() + 1));
      EXPECT_EQ(Decoded(one.bytes), image);
    }
  }
}

// Each strip starts with the 32 KiB before it as its dictionary: rows of noise that repeat
// every second row cost their literals once for the whole picture, not once a strip.
TEST(EncodePng, StripsMatchIntoTheRowsBeforeThem) {
  const int width = 3000, height = 1200;  // 9001 filtered bytes a row, 116 rows a strip
  Rgb32Image image = Rgb32Image::New(width, height);
  std::uint32_t noise = 3;
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < 2; ++y) {
      noise = noise * 1664525u + 1013904223u;
      test::SetColor(image, x, y, noise >> 8);
    }
  for (int y = 2; y < height; ++y) std::memcpy(image.Row(y), image.Row(y - 2), 4 * width);
  for (PngEffort effort : {PngEffort::Fast, PngEffort::Smallest}) {
    SCOPED_TRACE(static_cast<int>(effort));
    Collected png;
    ASSERT_EQ(EncodePng(image.View(), effort, png.writer(), 4), "");
    // About 110 000 bytes, most of it matches (at most 258 bytes each); without the
    // dictionaries each of the 10 later strips would add two rows of literals, 18 000 bytes.
    EXPECT_LT(png.bytes.size(), 160000u);
    EXPECT_EQ(Decoded(png.bytes), image);
  }
}

TEST(LosslessEncoders, AFailedWriteStopsTheEncoding) {
  const Rgb32Image picture = Picture(3000, 400);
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
  const int status = tjDecompress2(handle, reinterpret_cast<const unsigned char*>(jpeg.data()),
                                   static_cast<unsigned long>(jpeg.size()), pixels.data(), width,
                                   width * 3, height, TJPF_RGB, TJFLAG_ACCURATEDCT);
  EXPECT_EQ(status, 0) << tjGetErrorStr2(handle);
  tjDestroy(handle);
  return pixels;
}

// Bands joined by restart markers code every block as the whole picture encoded at once
// would, so the decoded pixels are identical; the Huffman tables made for the picture's own
// symbols make it smaller than the standard tables do, and the same for any number of
// threads.
TEST(EncodeJpeg444, BandsJoinedByRestartMarkersDecodeAsOneWholeEncoding) {
  for (test::ImageSize size : kSizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const Rgb32Image picture = Picture(size.width, size.height);
    Collected one;
    ASSERT_EQ(EncodeJpeg444(picture.View(), 85, one.writer(), 1), "");
    for (unsigned threads : {2u, 3u, 8u}) {
      Collected many;
      ASSERT_EQ(EncodeJpeg444(picture.View(), 85, many.writer(), threads), "");
      EXPECT_EQ(one.bytes, many.bytes) << threads << " threads";
    }

    tjhandle handle = tjInitCompress();
    unsigned char* whole = nullptr;
    unsigned long wholeSize = 0;
    ASSERT_EQ(tjCompress2(handle, picture.Bits(), picture.Width(),
                          static_cast<int>(picture.Stride()), picture.Height(), TJPF_BGRX, &whole,
                          &wholeSize, TJSAMP_444, 85, TJFLAG_ACCURATEDCT),
              0);
    const std::string reference(reinterpret_cast<const char*>(whole), wholeSize);
    tjFree(whole);
    tjDestroy(handle);
    EXPECT_EQ(TjDecode(one.bytes, size.width, size.height),
              TjDecode(reference, size.width, size.height));
    if (std::int64_t{size.width} * size.height >= 100'000) {
      EXPECT_LT(one.bytes.size(), reference.size());
    }
    // Baseline, one frame of the whole height.
    const std::size_t sof = one.bytes.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    EXPECT_EQ((static_cast<unsigned char>(one.bytes[sof + 5]) << 8) |
                  static_cast<unsigned char>(one.bytes[sof + 6]),
              size.height);
  }
}

// The whole picture through libjpeg's own optimize_coding, with a restart at every band
// boundary (as the joined bands have): its counts are those of all the bands together, so its
// file must be ours byte for byte, tables included.
std::string LibjpegOptimized(const Rgb32Image& picture, int quality, unsigned restartInterval) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &bytes, &size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.Width());
  cinfo.image_height = static_cast<JDIMENSION>(picture.Height());
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.dct_method = JDCT_ISLOW;
  jpeg_set_colorspace(&cinfo, JCS_YCbCr);
  for (int c = 0; c < cinfo.num_components; ++c)
    cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  cinfo.optimize_coding = TRUE;
  cinfo.restart_interval = restartInterval;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    auto* row = const_cast<JSAMPROW>(
        reinterpret_cast<const JSAMPLE*>(picture.Row(static_cast<int>(cinfo.next_scanline))));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string file(reinterpret_cast<const char*>(bytes), size);
  std::free(bytes);
  return file;
}

TEST(EncodeJpeg444, TheJoinedBandsAreLibjpegsOptimisedFileWithRestartsAtTheBands) {
  std::vector<test::ImageSize> sizes(std::begin(kSizes), std::end(kSizes));
  sizes.push_back({2500, 1500});
  for (test::ImageSize size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const Rgb32Image picture = Picture(size.width, size.height);
    for (int quality : {10, 75, 100}) {
      SCOPED_TRACE(quality);
      Collected ours;
      ASSERT_EQ(EncodeJpeg444(picture.View(), quality, ours.writer(), 4), "");
      const std::size_t dri = ours.bytes.find("\xFF\xDD\x00\x04");
      const unsigned interval =
          dri == std::string::npos
              ? 0u
              : static_cast<unsigned>(static_cast<unsigned char>(ours.bytes[dri + 4]) << 8 |
                                      static_cast<unsigned char>(ours.bytes[dri + 5]));
      EXPECT_TRUE(ours.bytes == LibjpegOptimized(picture, quality, interval));
    }
  }
}

TEST(EncodeJpeg444, AFailedWriteStopsTheEncoding) {
  const Rgb32Image picture = Picture(3000, 400);
  int calls = 0;
  const std::string error = EncodeJpeg444(
      picture.View(), 50, [&](const unsigned char*, std::size_t) { return ++calls < 3; }, 4);
  EXPECT_EQ(error, "write failed");
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace morvi
