// One generated matrix of JPEG files, boards and placements, each placed three ways: streamed
// a band at a time (PlaceJpegStreamed), decoded whole and then placed (DecodeJpeg), and
// decoded by libjpeg's own scanline API then placed by the same resampler. All three must give
// the very same pixels. The cartesian product of every axis would be hundreds of thousands of
// cases; the cases are chosen so that every value of every axis meets every value of every
// other axis at least once.

#include <gtest/gtest.h>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include <array>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "compose/board.h"
#include "compose/placement.h"
#include "compose/streamed_placement.h"
#include "pictures/picture_jpeg.h"
#include "tests/pictures/picture_fixtures.h"
#include "tests/support/rgb32_test.h"

namespace morvi {
namespace {

struct Sampling {
  const char* name;
  int components;
  int h, v;  // the first component's factors; the others' are 1 x 1
};
constexpr Sampling kSamplings[] = {{"4:4:4", 3, 1, 1}, {"4:2:2", 3, 2, 1}, {"4:2:0", 3, 2, 2},
                                   {"4:4:0", 3, 1, 2}, {"4:1:1", 3, 4, 1}, {"grey", 1, 1, 1},
                                   {"CMYK", 4, 1, 1}};

enum class Coding { Baseline, Progressive, Optimised, Restarts, Arithmetic, ArithmeticProgressive };
constexpr const char* kCodingNames[] = {"baseline",        "progressive", "optimised",
                                        "restart markers", "arithmetic",  "arithmetic progressive"};

// Odd and extreme shapes, and photos large enough for every DCT reduction.
constexpr std::pair<int, int> kShapes[] = {{1, 1},    {7, 9},     {17, 4097},  {64, 16384},
                                           {5000, 1}, {333, 250}, {1800, 1200}};
// A pixel, 1/64 of the photo, boards that take each reduction of it, the mobile preset, and
// boards beyond every picture.
constexpr std::pair<int, int> kBoards[] = {{1, 1},     {28, 19},   {100, 60},   {200, 140},
                                           {240, 320}, {640, 480}, {2400, 1700}};
constexpr unsigned kThreads[] = {1, 2, 3, 8};

// Indices into the axes above: sampling, coding, shape, board, keep ratio, anchor, EXIF
// orientation - 1, threads.
constexpr std::array<int, 8> kAxisSizes = {
    std::size(kSamplings), std::size(kCodingNames), std::size(kShapes), std::size(kBoards), 2, 4, 8,
    std::size(kThreads)};
using Case = std::array<int, 8>;

using Pair = std::tuple<int, int, int, int>;  // axis, value, later axis, value
std::set<Pair> PairsOf(const Case& c) {
  std::set<Pair> pairs;
  for (int a = 0; a < 8; ++a)
    for (int b = a + 1; b < 8; ++b) pairs.insert({a, c[a], b, c[b]});
  return pairs;
}

// Cases until every pair of values of two axes appears in one (greedy, from a fixed seed):
// each case the best of a few random ones that all hold the first pair not yet covered.
std::vector<Case> PairwiseCases() {
  std::set<Pair> left;
  for (int a = 0; a < 8; ++a)
    for (int b = a + 1; b < 8; ++b)
      for (int x = 0; x < kAxisSizes[a]; ++x)
        for (int y = 0; y < kAxisSizes[b]; ++y) left.insert({a, x, b, y});
  std::mt19937 random(20270104);
  std::vector<Case> cases;
  while (!left.empty()) {
    const auto [a, x, b, y] = *left.begin();
    Case best{};
    std::size_t bestGain = 0;
    for (int attempt = 0; attempt < 30; ++attempt) {
      Case c;
      for (int k = 0; k < 8; ++k) c[k] = static_cast<int>(random() % kAxisSizes[k]);
      c[a] = x;
      c[b] = y;
      std::size_t gain = 0;
      for (const Pair& p : PairsOf(c)) gain += left.count(p);
      if (gain > bestGain) {
        best = c;
        bestGain = gain;
      }
    }
    for (const Pair& p : PairsOf(best)) left.erase(p);
    cases.push_back(best);
  }
  return cases;
}

// Fine texture and sharp edges in every channel, so that any difference shows.
std::uint8_t Channel(int x, int y, int k) {
  switch (k) {
    case 0:
      return static_cast<std::uint8_t>((x * 7 + y * 3) & 255);
    case 1:
      return static_cast<std::uint8_t>(((x ^ y) * 5) & 255);
    case 2:
      return static_cast<std::uint8_t>((x / 9 + y / 5) % 2 * 200);
    default:
      return static_cast<std::uint8_t>((x + 2 * y) % 97 * 2);
  }
}

void SetCoding(jpeg_compress_struct& c, Coding coding) {
  switch (coding) {
    case Coding::Baseline:
      break;
    case Coding::Progressive:
      jpeg_simple_progression(&c);
      break;
    case Coding::Optimised:
      c.optimize_coding = TRUE;
      break;
    case Coding::Restarts:
      c.restart_interval = 3;  // MCUs, so that rows of blocks end between markers too
      break;
    case Coding::Arithmetic:
      c.arith_code = TRUE;
      break;
    case Coding::ArithmeticProgressive:
      c.arith_code = TRUE;
      jpeg_simple_progression(&c);
      break;
  }
}

// A w x h JPEG written by libjpeg (CMYK with an Adobe segment, as libjpeg writes it).
std::string Encode(const Sampling& s, Coding coding, int w, int h) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &bytes, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = s.components;
  c.in_color_space = s.components == 1 ? JCS_GRAYSCALE : s.components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  c.comp_info[0].h_samp_factor = s.h;
  c.comp_info[0].v_samp_factor = s.v;
  for (int k = 1; k < c.num_components; ++k)
    c.comp_info[k].h_samp_factor = c.comp_info[k].v_samp_factor = 1;
  SetCoding(c, coding);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(w) * static_cast<std::size_t>(s.components));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < s.components; ++k)
        row[static_cast<std::size_t>(x * s.components + k)] = Channel(x, y, k);
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&c, &pointer, 1);
  }
  jpeg_finish_compress(&c);
  std::string file(reinterpret_cast<const char*>(bytes), size);
  std::free(bytes);
  jpeg_destroy_compress(&c);
  return file;
}

const std::uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// CMYK with an Adobe segment as every reader takes it: the inks stored inverted, each channel
// (1 - ink) x (1 - black).
void AdobeCmykToRgb(Rgb32Image& image) {
  for (int y = 0; y < image.Height(); ++y) {
    auto* p = reinterpret_cast<std::uint8_t*>(image.Row(y));
    for (int x = 0; x < image.Width(); ++x, p += 4) {
      const std::uint32_t k = p[3];
      const std::uint32_t r = (p[0] * k + 127) / 255, g = (p[1] * k + 127) / 255,
                          b = (p[2] * k + 127) / 255;
      *reinterpret_cast<std::uint32_t*>(p) = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
}

// libjpeg's own decode at the scale that gives `size` (as stored), through jpeg_read_scanlines.
Rgb32Image LibjpegRows(const std::string& jpeg, test::ImageSize size) {
  for (unsigned denom : {1u, 2u, 4u, 8u}) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr errors{};
    d.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, Bytes(jpeg), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&d, TRUE);
    const bool cmyk = d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK;
    d.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    d.scale_num = 1;
    d.scale_denom = denom;
    jpeg_calc_output_dimensions(&d);
    Rgb32Image image;
    if (test::ImageSize{static_cast<int>(d.output_width), static_cast<int>(d.output_height)} ==
        size) {
      image = Rgb32Image::New(size.width, size.height);
      jpeg_start_decompress(&d);
      while (d.output_scanline < d.output_height) {
        auto* row = reinterpret_cast<JSAMPROW>(image.Row(static_cast<int>(d.output_scanline)));
        jpeg_read_scanlines(&d, &row, 1);
      }
      jpeg_finish_decompress(&d);
      if (cmyk) AdobeCmykToRgb(image);
    }
    jpeg_destroy_decompress(&d);
    if (!image.IsNull()) return image;
  }
  return {};
}

struct Placed {
  Rgb32Image whole, reference;
  std::optional<Rgb32Image> streamed;  // when that path takes the file
  test::ImageSize decoded;             // the whole path's decode, as stored
};

Rgb32Image PlacedPicture(const Picture& picture, test::ImageSize board, bool keep,
                         std::int16_t anchor) {
  Board b;
  EXPECT_TRUE(b.ResizeUnfilled(board.width, board.height));
  PlacePicture(b, picture, keep, anchor);
  return std::move(b.Image());
}

Placed PlaceThreeWays(const std::string& jpeg, test::ImageSize board, bool keep,
                      std::int16_t anchor, int orientation, unsigned threads) {
  Placed out;
  const PictureLoadResult whole =
      DecodeJpeg(Bytes(jpeg), jpeg.size(), board.width, board.height, keep);
  EXPECT_EQ(whole.error, PictureError::None) << whole.reason;
  if (whole.error != PictureError::None) return out;
  out.whole = PlacedPicture(whole.picture, board, keep, anchor);
  const test::ImageSize shown = test::SizeOf(whole.picture.image);
  out.decoded = orientation >= 5 ? test::ImageSize{shown.height, shown.width} : shown;
  Picture reference;
  reference.Width = whole.picture.Width;
  reference.Height = whole.picture.Height;
  reference.image = OrientPicture(LibjpegRows(jpeg, out.decoded), orientation);
  EXPECT_FALSE(reference.image.IsNull()) << "no scale of libjpeg's gives the same size";
  out.reference = PlacedPicture(reference, board, keep, anchor);
  Board b;
  EXPECT_TRUE(b.ResizeUnfilled(board.width, board.height));
  const auto streamed = PlaceJpegStreamed(Bytes(jpeg), jpeg.size(), board.width, board.height, keep,
                                          anchor, b, threads);
  if (streamed) {
    EXPECT_EQ(streamed->error, PictureError::None) << streamed->reason;
    out.streamed = std::move(b.Image());
  }
  return out;
}

std::string Describe(const Case& c) {
  const auto [w, h] = kShapes[c[2]];
  const auto [bw, bh] = kBoards[c[3]];
  return std::string(kSamplings[c[0]].name) + " " + kCodingNames[c[1]] + " " + std::to_string(w) +
         "x" + std::to_string(h) + " onto " + std::to_string(bw) + "x" + std::to_string(bh) +
         (c[4] ? " ratio kept" : " stretched") + ", anchor " + std::to_string(c[5]) + ", EXIF " +
         std::to_string(c[6] + 1) + ", " + std::to_string(kThreads[c[7]]) + " threads";
}

// A file cut anywhere in its data is refused whichever its entropy coding: a Huffman decoder
// warns of the lost data, an arithmetic one must be judged by the missing end marker.
TEST(JpegMatrix, ACutFileIsRefusedWhicheverTheCoding) {
  const Sampling& s420 = kSamplings[2];
  for (const Coding coding :
       {Coding::Baseline, Coding::Progressive, Coding::Arithmetic, Coding::ArithmeticProgressive}) {
    const std::string whole = Encode(s420, coding, 96, 80);
    const PictureLoadResult intact = DecodeJpeg(Bytes(whole), whole.size(), 96, 80, true);
    EXPECT_EQ(intact.error, PictureError::None) << kCodingNames[static_cast<int>(coding)];
    for (const int percent : {10, 50, 90, 99}) {
      const std::string cut = whole.substr(0, whole.size() * percent / 100);
      SCOPED_TRACE(std::string(kCodingNames[static_cast<int>(coding)]) + " cut at " +
                   std::to_string(percent) + " %");
      EXPECT_EQ(DecodeJpeg(Bytes(cut), cut.size(), 96, 80, true).error, PictureError::Corrupt);
      Board b;
      ASSERT_TRUE(b.ResizeUnfilled(96, 80));
      const auto streamed = PlaceJpegStreamed(Bytes(cut), cut.size(), 96, 80, true, 0, b, 2);
      if (streamed) {
        EXPECT_EQ(streamed->error, PictureError::Corrupt);
      }
    }
  }
}

TEST(JpegMatrix, StreamedWholeAndLibjpegGiveTheSamePixels) {
  const std::vector<Case> cases = PairwiseCases();
  std::cout << "JPEG matrix: " << cases.size() << " cases cover every pair of values of 8 axes\n";
  std::set<int> reductions;
  int streamed = 0;
  for (const Case& c : cases) {
    const std::string name = Describe(c);
    SCOPED_TRACE(name);
    const auto [w, h] = kShapes[c[2]];
    const test::ImageSize board{kBoards[c[3]].first, kBoards[c[3]].second};
    const int orientation = c[6] + 1;
    std::string jpeg = Encode(kSamplings[c[0]], static_cast<Coding>(c[1]), w, h);
    if (orientation != 1)
      jpeg = test::WithApp1Exif(
          jpeg,
          test::ExifTiff({{0x0112, 3, 1, static_cast<std::uint32_t>(orientation)}}, c[0] % 2));
    Placed placed;
    test::WithinDeadline(name, [&] {
      placed = PlaceThreeWays(jpeg, board, c[4] == 1, static_cast<std::int16_t>(c[5]), orientation,
                              kThreads[c[7]]);
    });
    ASSERT_FALSE(placed.whole.IsNull());
    EXPECT_TRUE(placed.whole == placed.reference) << "whole picture and libjpeg differ";
    if (placed.streamed) {
      ++streamed;
      EXPECT_TRUE(*placed.streamed == placed.whole) << "streamed and whole picture differ";
    }
    reductions.insert((w + placed.decoded.width - 1) / placed.decoded.width);
  }
  std::cout << "JPEG matrix: " << streamed << " cases streamed\n";
  EXPECT_EQ(reductions, (std::set<int>{1, 2, 4, 8})) << "every DCT reduction reached";
  EXPECT_GE(streamed, static_cast<int>(cases.size()) / 3);
}

}  // namespace
}  // namespace morvi
