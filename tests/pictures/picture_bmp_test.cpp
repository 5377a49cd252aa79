/*
 * Checks the BMP decoder by building files in memory, decoding them and comparing pixels or error
 * codes. A test describes a file as BmpParts, MakeBmp turns that into bytes, and Decode hands them
 * to DecodeBmp. Uncompressed layouts mostly store one 4 x 3 reference picture, so ExpectReference
 * can judge them all; run-length streams are written out by hand and compared with ExpectRows. BMP
 * data usually starts with the bottom row, while the expected tables start with the top one. A few
 * fixture files come from another encoder, so that a mistake shared by MakeBmp and the decoder
 * would still show.
 */
#include "pictures/picture_bmp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "pictures/picture.h"
#include "tests/pictures/picture_fixtures.h"
#include "tests/support/rgb32_test.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using test::BmpParts;
using test::MakeBmp;
using test::PackRows;
using test::ReferenceColor;

// The decoder gets the exact length of the string, so a test can stand for a truncated file just
// by passing a shorter substr.
PictureLoadResult Decode(const std::string& bytes) {
  return DecodeBmp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Appends value by value because the streams are full of zero bytes, at which a string built from
// a plain literal would end.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// ReferenceColor has no alpha, while decoded pixels are expected with alpha 255.
std::uint32_t Opaque(std::uint32_t rgb) { return 0xFF000000u | rgb; }

// A failed ASSERT leaves only this helper, not the test that called it, so the remaining cases of
// a table still run.
void ExpectReference(const PictureLoadResult& r) {
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  ASSERT_EQ(test::SizeOf(r.picture.image), (test::ImageSize{4, 3}));
  EXPECT_EQ(r.picture.Width, 4);
  EXPECT_EQ(r.picture.Height, 3);
  // Decoded rows must follow each other without padding: 4 pixels take exactly 16 bytes.
  EXPECT_EQ(r.picture.image.Stride(), r.picture.image.Width() * 4);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(test::PixelAt(r.picture.image, x, y), Opaque(ReferenceColor(x, y)))
          << x << ", " << y;
}

// Pushed row by row, so that the entry for (x, y) is number y * 4 + x, the value Index stores in
// the pixel. Both must keep the same order.
std::vector<std::uint32_t> ReferencePalette() {
  std::vector<std::uint32_t> palette;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) palette.push_back(ReferenceColor(x, y));
  return palette;
}

std::uint32_t Index(int x, int y) { return static_cast<std::uint32_t>(y * 4 + x); }
std::uint32_t Bgr24(int x, int y) { return ReferenceColor(x, y); }  // bytes B, G, R

// 32-bit pixels with red in the low byte, for masks other than the usual order.
std::uint32_t Rgb32LowRed(int x, int y) {
  // Red and blue change places and the top byte becomes 0x5A: 0x804020 gives 0x5A204080. As the
  // result must still be opaque, this also shows that the fourth byte does not reach the picture,
  // even where a mask names it as alpha.
  const std::uint32_t c = ReferenceColor(x, y);
  return (c >> 16 & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16 | 0x5A000000u;
}

TEST(DecodeBmp, EveryLayoutGivesThePicture) {
  // In the rows below, the -1 after the palette makes MakeBmp write the palette's real size as the
  // colour count, and a last number, where there is one, replaces the computed data offset. A
  // negative height goes with `true` in PackRows: the sign tells the decoder the row order, the
  // flag stores the rows that way, and the two must agree.
  const auto palette = ReferencePalette();
  std::vector<std::uint32_t> fullPalette = palette;
  // A colour count of 0 stands for the whole table of 2^8 entries, so all 256 must be in the file
  // or the pixels would start too early. No pixel uses the filler colour.
  fullPalette.resize(256, 0x123456);
  struct Case {
    const char* name;
    BmpParts bmp;
  } cases[] = {
      {"24-bit", {40, 4, 3, 24, 0, {}, -1, {}, PackRows(4, 3, 24, false, Bgr24)}},
      {"24-bit top-down", {40, 4, -3, 24, 0, {}, -1, {}, PackRows(4, 3, 24, true, Bgr24)}},
      {"32-bit, fourth byte ignored",
       {40,
        4,
        3,
        32,
        0,
        {},
        -1,
        {},
        PackRows(4, 3, 32, false,
                 [](int x, int y) {
                   // The fourth byte runs 0, 60, 120, 180 along the row, yet each pixel must come
                   // out opaque.
                   return ReferenceColor(x, y) | static_cast<std::uint32_t>(x * 60) << 24;
                 })}},
      {"8-bit palette", {40, 4, 3, 8, 0, palette, -1, {}, PackRows(4, 3, 8, false, Index)}},
      {"8-bit, full palette, clrUsed 0",
       {40, 4, 3, 8, 0, fullPalette, 0, {}, PackRows(4, 3, 8, false, Index)}},
      {"8-bit, bogus data offset 0",
       {40, 4, 3, 8, 0, palette, -1, {}, PackRows(4, 3, 8, false, Index), 0}},
      {"24-bit, gap before the data",
       {40, 4, 3, 24, 0, {}, -1, {}, PackRows(4, 3, 24, false, Bgr24), 14 + 40 + 30}},
      {"4-bit palette", {40, 4, 3, 4, 0, palette, -1, {}, PackRows(4, 3, 4, false, Index)}},
      {"4-bit top-down", {40, 4, -3, 4, 0, palette, -1, {}, PackRows(4, 3, 4, true, Index)}},
      {"core header, 8-bit", {12, 4, 3, 8, 0, palette, -1, {}, PackRows(4, 3, 8, false, Index)}},
      {"core header, 24-bit", {12, 4, 3, 24, 0, {}, -1, {}, PackRows(4, 3, 24, false, Bgr24)}},
      {"OS/2 2.x 64-byte header, 8-bit",
       {64, 4, 3, 8, 0, palette, -1, {}, PackRows(4, 3, 8, false, Index)}},
      {"OS/2 2.x 16-byte header, 24-bit",
       {16, 4, 3, 24, 0, {}, -1, {}, PackRows(4, 3, 24, false, Bgr24)}},
      {"V4 header, 24-bit", {108, 4, 3, 24, 0, {}, -1, {}, PackRows(4, 3, 24, false, Bgr24)}},
      {"bit fields after the header",
       {40, 4, 3, 32, 3, {}, -1, {0xFF, 0xFF00, 0xFF0000}, PackRows(4, 3, 32, false, Rgb32LowRed)}},
      {"alpha bit fields after the header",
       {40,
        4,
        3,
        32,
        6,
        {},
        -1,
        {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
        PackRows(4, 3, 32, false, Rgb32LowRed)}},
      {"V2 52-byte header with masks",
       {52, 4, 3, 32, 3, {}, -1, {0xFF, 0xFF00, 0xFF0000}, PackRows(4, 3, 32, false, Rgb32LowRed)}},
      {"V3 56-byte header with masks",
       {56,
        4,
        3,
        32,
        3,
        {},
        -1,
        {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
        PackRows(4, 3, 32, false, Rgb32LowRed)}},
      {"V5 header, alpha 0 ignored",
       {124,
        4,
        -3,
        32,
        3,
        {},
        -1,
        {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        PackRows(4, 3, 32, true, [](int x, int y) { return ReferenceColor(x, y); })}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectReference(Decode(MakeBmp(c.bmp)));
  }
}

TEST(DecodeBmp, SixteenBitAndWideMasksExpandToTheFullRange) {
  struct Case {
    const char* name;
    std::uint16_t bits;
    std::uint32_t compression;
    std::vector<std::uint32_t> masks;
    std::uint32_t pixel;
    std::uint32_t color;
  } cases[] = {
      // 5-6-5 white is 255, not 248/252; 16 of 31 is 132 and 32 of 63 is 130.
      {"565 white", 16, 3, {0xF800, 0x07E0, 0x001F}, 0xFFFF, test::Rgb(255, 255, 255)},
      {"565 red", 16, 3, {0xF800, 0x07E0, 0x001F}, 0xF800, test::Rgb(255, 0, 0)},
      {"565 green", 16, 3, {0xF800, 0x07E0, 0x001F}, 0x07E0, test::Rgb(0, 255, 0)},
      {"565 mid",
       16,
       3,
       {0xF800, 0x07E0, 0x001F},
       16u << 11 | 32u << 5 | 1u,
       test::Rgb(132, 130, 8)},
      // 16 bits without masks are 5-5-5; the top bit is unused.
      {"555 white", 16, 0, {}, 0x7FFF, test::Rgb(255, 255, 255)},
      {"555 top bit", 16, 0, {}, 0x8000, test::Rgb(0, 0, 0)},
      {"555 mixed", 16, 0, {}, 1u << 10 | 16u, test::Rgb(8, 0, 132)},
      {"555 bit fields", 16, 3, {0x7C00, 0x03E0, 0x001F}, 0x7FFF, test::Rgb(255, 255, 255)},
      {"4-4-4", 16, 3, {0x0F00, 0x00F0, 0x000F}, 0x0841, test::Rgb(136, 68, 17)},
      {"4-4-4 white", 16, 3, {0x0F00, 0x00F0, 0x000F}, 0x0FFF, test::Rgb(255, 255, 255)},
      // 2-10-10-10: Qt reads every channel as 0.
      {"10-bit white",
       32,
       3,
       {0x3FF00000, 0x000FFC00, 0x000003FF},
       0x3FFFFFFF,
       test::Rgb(255, 255, 255)},
      {"10-bit mid",
       32,
       3,
       {0x3FF00000, 0x000FFC00, 0x000003FF},
       512u << 20 | 256u << 10 | 1u,
       test::Rgb(128, 64, 0)},
      {"no green mask", 32, 3, {0xFF0000, 0, 0xFF}, 0xFFFFFFFF, test::Rgb(255, 0, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two equal pixels in one row check that the decoder steps by the pixel's width: the row is 4
    // bytes at 16 bits and 8 bytes at 32.
    BmpParts bmp{40,
                 2,
                 1,
                 c.bits,
                 c.compression,
                 {},
                 -1,
                 c.masks,
                 PackRows(2, 1, c.bits, false, [&](int, int) { return c.pixel; })};
    const PictureLoadResult r = Decode(MakeBmp(bmp));
    ASSERT_EQ(r.error, PictureError::None) << r.reason;
    EXPECT_EQ(test::PixelAt(r.picture.image, 0, 0), c.color);
    EXPECT_EQ(test::PixelAt(r.picture.image, 1, 0), c.color);
  }
}

// With two entries, index 1 is the last valid one and gives green; index 200 gives opaque black
// and no error, so a bad index does not cost the whole picture.
TEST(DecodeBmp, PaletteIndexPastThePaletteIsBlack) {
  BmpParts bmp{40, 4,  1,
               8,  0,  {0xFF0000, 0x00FF00},
               -1, {}, PackRows(4, 1, 8, false, [](int x, int) { return x == 0 ? 1u : 200u; })};
  const PictureLoadResult r = Decode(MakeBmp(bmp));
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  EXPECT_EQ(test::PixelAt(r.picture.image, 0, 0), test::Rgb(0, 255, 0));
  for (int x = 1; x < 4; ++x) EXPECT_EQ(test::PixelAt(r.picture.image, x, 0), test::Rgb(0, 0, 0));
}

// Nine pixels need a second byte for the last one, and each row is padded to four. The pattern
// shifts by one between the rows, so swapped rows or a reversed bit order within the second byte
// would show.
TEST(DecodeBmp, OneBitUsesItsTwoColours) {
  BmpParts bmp{40, 9,  2,
               1,  0,  {0x102030, 0xFFEEDD},
               -1, {}, PackRows(9, 2, 1, false, [](int x, int y) { return (x + y) % 2u; })};
  const PictureLoadResult r = Decode(MakeBmp(bmp));
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(test::PixelAt(r.picture.image, x, y),
                (x + y) % 2 ? test::Rgb(0xFF, 0xEE, 0xDD) : test::Rgb(0x10, 0x20, 0x30));
}

// Indices 0 to 4 are black, red, green, blue and white; the constants below are the same colours
// in the same order with alpha 255, so an expected row can be read off the indices in a stream.
const std::vector<std::uint32_t> kRlePalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
constexpr std::uint32_t K = 0xFF000000u, R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu,
                        W = 0xFFFFFFFFu;

// `rows` is listed from the top, so the last one is what a run-length stream paints first. The
// sizes are asserted before the entries are indexed, as a larger image would read past them.
void ExpectRows(const Rgb32Image& image, const std::vector<std::vector<std::uint32_t>>& rows) {
  ASSERT_EQ(image.Height(), static_cast<int>(rows.size()));
  for (int y = 0; y < image.Height(); ++y) {
    ASSERT_EQ(image.Width(), static_cast<int>(rows[y].size()));
    for (int x = 0; x < image.Width(); ++x)
      EXPECT_EQ(test::PixelAt(image, x, y), rows[y][x]) << x << ", " << y;
  }
}

// Each code is a pair of bytes: a count and an index, or a 0 followed by an escape. After the
// first end of line the position is x = 0 in the second row from the bottom; the jump moves it to
// x = 2 one row higher, so the four blue pixels cover x = 2 to 5 there.
TEST(DecodeBmp, Rle8RunsLiteralsJumpsAndEndsOfLine) {
  const std::string stream = Bytes({
      3, 1,              // 3 red
      0, 3, 2, 3, 4, 0,  // literal green, blue, white, padding
      2, 2,              // 2 green
      0, 0,              // end of line
      0, 2, 2, 1,        // jump 2 right, 1 up: row 1 stays black
      4, 3,              // 4 blue from x = 2
      0, 0,              // end of line: the rest of row 2 stays black
      8, 4,              // 8 white: the whole row
      0, 1,              // end of bitmap
  });
  const PictureLoadResult r = Decode(MakeBmp({40, 8, 4, 8, 1, kRlePalette, -1, {}, stream}));
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  ExpectRows(r.picture.image, {{W, W, W, W, W, W, W, W},
                               {K, K, B, B, B, B, K, K},
                               {K, K, K, K, K, K, K, K},
                               {R, R, R, G, B, W, G, G}});
}

// A run alternates between the two nibbles of its byte, high one first, so a count of 3 with 0x12
// paints 1, 2, 1. Literals pack two pixels to a byte and are then padded to an even number of
// bytes; without skipping that padding the next code would be read one byte off.
TEST(DecodeBmp, Rle4AlternatesNibblesAndPadsLiterals) {
  std::vector<std::uint32_t> palette = kRlePalette;
  palette.resize(16, 0);
  const std::string stream = Bytes({
      3, 0x12,                    // 1, 2, 1
      0, 3, 0x34, 0x30,           // literal 3, 4, 3: two bytes, already even
      0, 0,                       // end of line
      0, 5, 0x12, 0x34, 0x10, 0,  // literal 1, 2, 3, 4, 1: three bytes and a padding byte
      1, 0x44,                    // 1 white
      0, 1,                       // end of bitmap
  });
  const PictureLoadResult r = Decode(MakeBmp({40, 6, 2, 4, 2, palette, -1, {}, stream}));
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  ExpectRows(r.picture.image, {{R, G, B, W, R, W}, {R, G, R, B, W, B}});
}

// Pixels that a finished stream never painted are black, but a stream that stops before the
// picture is finished is an error. The end-of-bitmap code may be absent only once the last row has
// ended.
TEST(DecodeBmp, RleEndingEarlyLeavesBlackAndRleCutShortIsCorrupt) {
  const std::string early = Bytes({2, 1, 0, 1});  // two red pixels, then end of bitmap
  PictureLoadResult r = Decode(MakeBmp({40, 3, 2, 8, 1, kRlePalette, -1, {}, early}));
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  ExpectRows(r.picture.image, {{K, K, K}, {R, R, K}});

  // The last row ends with its end of line but no end-of-bitmap code: complete.
  const std::string noEnd = Bytes({3, 1, 0, 0, 3, 2, 0, 0});
  r = Decode(MakeBmp({40, 3, 2, 8, 1, kRlePalette, -1, {}, noEnd}));
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  ExpectRows(r.picture.image, {{G, G, G}, {R, R, R}});

  // In turn: the second row is missing, an escape lacks its second byte, a literal of five has
  // only two pixels, and a jump lacks its upward distance.
  for (const std::string& cut :
       {Bytes({3, 1, 0, 0}), Bytes({3, 1, 0}), Bytes({0, 5, 1, 2}), Bytes({0, 2, 1})}) {
    r = Decode(MakeBmp({40, 3, 2, 8, 1, kRlePalette, -1, {}, cut}));
    EXPECT_EQ(r.error, PictureError::Corrupt) << cut.size();
  }
}

// Windows' own decoder writes past its buffer on these; bmpsuite's damaged RLE files are of
// each kind. A 4 x 2 RLE8 picture (RLE4 where said) with one bad code each.
TEST(DecodeBmp, RleGoingPastItsRowOrThePictureIsDamage) {
  // A row holds four pixels, and codes that go past it are neither wrapped nor clipped: 3 + 2 in a
  // run, 2 + 3 literal pixels and a jump from 2 by 3 all reach 5. The jump below the picture goes
  // up 2 rows from row 0 of 2, leaving no row to paint.
  struct DamageCase {
    const char* what;
    std::uint16_t bits;
    std::string stream;
  };
  const DamageCase cases[] = {
      {"a run past the row", 8, Bytes({3, 1, 2, 2, 0, 0, 4, 1, 0, 1})},
      {"a run past the row (RLE4)", 4, Bytes({5, 0x12, 0, 0, 4, 0x11, 0, 1})},
      {"literal pixels past the row", 8, Bytes({2, 1, 0, 3, 1, 2, 3, 0, 0, 1})},
      {"literal pixels past the row (RLE4)", 4, Bytes({0, 5, 0x12, 0x34, 0x10, 0, 0, 1})},
      {"a jump right past the row", 8, Bytes({2, 1, 0, 2, 3, 0, 0, 1})},
      {"a jump below the picture", 8, Bytes({0, 2, 0, 2, 1, 1, 0, 1})},
      {"a run once the row is full", 8, Bytes({4, 1, 1, 2, 0, 0, 0, 1})},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint32_t> palette = kRlePalette;
    // The compression number must match the depth, 2 for 4 bits and 1 for 8, and the 4-bit file
    // gets a full table of 16 entries.
    palette.resize(c.bits == 4 ? 16 : palette.size(), 0);
    const PictureLoadResult r =
        Decode(MakeBmp({40, 4, 2, c.bits, c.bits == 4 ? 2u : 1u, palette, -1, {}, c.stream}));
    EXPECT_EQ(r.error, PictureError::Corrupt) << r.reason;
    // Damage gives no partial picture, even though rows before the bad code may have been sound.
    EXPECT_TRUE(r.picture.image.IsNull());
  }
  // The same codes that end exactly at the row's end are fine.
  const PictureLoadResult ok = Decode(
      MakeBmp({40, 4, 2, 8, 1, kRlePalette, -1, {}, Bytes({2, 1, 0, 2, 2, 0, 0, 0, 4, 3, 0, 1})}));
  // The jump from x = 2 by 2 lands at x = 4, just past the last pixel. That is allowed as long as
  // nothing is painted there before the end of line.
  ASSERT_EQ(ok.error, PictureError::None) << ok.reason;
  ExpectRows(ok.picture.image, {{B, B, B, B}, {R, R, K, K}});
}

// A picture larger than 4 megapixels must have the RLE data to paint it (at most 255 pixels per
// two bytes): a few bytes claiming 14000 x 14000 black pixels are refused before any pixel
// memory is taken, as is a file cut short, whatever it claims.
TEST(DecodeBmp, RleMemoryIsBoundedByWhatTheDataCanPaint) {
  struct SizeCase {
    const char* what;
    std::int32_t width, height;
    std::string stream;
    PictureError error;
  };
  // A row takes 12 * 2 + 2 = 26 bytes, so 2000 rows are 52,000 bytes. At 255 pixels per two bytes
  // these could paint 6.63 million, enough for the 6 million claimed; the half file could paint
  // only about 3.3 million and is refused.
  std::string rows;  // 3000 x 2000 in full runs: 12 codes of 250 and an end of line per row
  for (int y = 0; y < 2000; ++y) {
    for (int k = 0; k < 12; ++k) rows += Bytes({250, 2});
    rows += Bytes({0, 0});
  }
  const SizeCase cases[] = {
      {"120 bytes claiming 14000 x 14000", 14000, 14000, std::string(116, '\0') + Bytes({0, 1}),
       PictureError::Corrupt},
      {"a small picture claims what it likes", 2000, 2000, Bytes({0, 1}), PictureError::None},
      {"6 megapixels painted in full runs", 3000, 2000, rows + Bytes({0, 1}), PictureError::None},
      {"cut short, 6 megapixels", 3000, 2000, rows.substr(0, rows.size() / 2),
       PictureError::Corrupt},
  };
  // The fuzzer's 80-byte RLE8 file that claims 2424836 x 3 pixels.
  const PictureLoadResult strip =
      LoadPicture(test::FixturePath("fixtures/pictures/fuzz_rle8_wide_strip.bmp"), 640, 480);
  // The claim is about 7.3 million pixels, while 80 bytes could paint at most 40 * 255 = 10,200.
  // The small height does not help: the area counts.
  EXPECT_EQ(strip.error, PictureError::Corrupt) << strip.reason;
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The time is measured as well because a decoder that worked through every claimed pixel could
    // still end with the right error, only far too late.
    const auto start = std::chrono::steady_clock::now();
    const PictureLoadResult r =
        Decode(MakeBmp({40, c.width, c.height, 8, 1, kRlePalette, -1, {}, c.stream}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, test::kHangDeadline);
    EXPECT_EQ(r.error, c.error) << r.reason;
  }
}

// The whole file is 54 bytes of headers and 3 rows of 12 bytes. Rows of 4 pixels have no padding,
// so even one missing byte belongs to a pixel. The other lengths lose a whole row, leave one pixel
// byte, leave none, and end inside the info header and the file header.
TEST(DecodeBmp, TruncatedFilesAreCorruptNotBlack) {
  const std::string whole =
      MakeBmp({40, 4, 3, 24, 0, {}, -1, {}, PackRows(4, 3, 24, false, Bgr24)});
  for (std::size_t keep : {whole.size() - 1, whole.size() - 12, std::size_t{14 + 40 + 1},
                           std::size_t{14 + 40}, std::size_t{14 + 20}, std::size_t{10}}) {
    const PictureLoadResult r = Decode(whole.substr(0, keep));
    EXPECT_EQ(r.error, PictureError::Corrupt) << keep << " of " << whole.size();
    EXPECT_TRUE(r.picture.image.IsNull());
  }
  const std::string palette =
      MakeBmp({40, 4, 3, 8, 0, ReferencePalette(), -1, {}, PackRows(4, 3, 8, false, Index)});
  // Only 20 bytes of the palette remain, 5 of its 12 entries, so the file ends before any pixel
  // data.
  EXPECT_EQ(Decode(palette.substr(0, 14 + 40 + 20)).error, PictureError::Corrupt);
}

TEST(DecodeBmp, LastRowWithoutItsPaddingStillLoads) {
  // 3 px of 24 bits: 9 bytes a row, padded to 12; the file ends after the last 9.
  const std::string whole =
      MakeBmp({40, 3, 2, 24, 0, {}, -1, {}, PackRows(3, 2, 24, false, [](int x, int y) {
                 return ReferenceColor(x, y);
               })});
  // Only the three padding bytes go: 54 + 24 = 78 bytes become 75, and all pixel bytes are still
  // there.
  const PictureLoadResult r = Decode(whole.substr(0, whole.size() - 3));
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  // The file stores the bottom row first, so the row that lost its padding is the top one, y = 0.
  EXPECT_EQ(test::PixelAt(r.picture.image, 2, 0), Opaque(ReferenceColor(2, 0)));
}

// The limit applies to the area: 20000 x 10000 is allowed, and one row more is not. 60000 x 60000
// is 3.6 billion, too much for a signed 32-bit product, and the lowest 32-bit height cannot be
// negated in 32 bits, so the check needs wider arithmetic. A negative height only means top-down
// rows, but a negative width is damage.
TEST(DecodeBmp, SizesAreCheckedBeforeAnyPixelMemory) {
  struct Case {
    std::int32_t width, height;
    PictureError error;
  } cases[] = {
      {60000, 60000, PictureError::TooLarge},
      {20000, 10001, PictureError::TooLarge},
      {1, std::numeric_limits<std::int32_t>::min(), PictureError::TooLarge},
      // Exactly the limit passes the size test; the missing pixel data then makes it corrupt.
      {20000, 10000, PictureError::Corrupt},
      {20000, -10000, PictureError::Corrupt},
      {0, 5, PictureError::Corrupt},
      {-4, 5, PictureError::Corrupt},
      {5, 0, PictureError::Corrupt},
  };
  for (const Case& c : cases) {
    const PictureLoadResult r = Decode(MakeBmp({40, c.width, c.height, 24, 0, {}, -1, {}, "xxxx"}));
    EXPECT_EQ(r.error, c.error) << c.width << " x " << c.height << ": " << r.reason;
  }
  EXPECT_GE(kMaxPicturePixels, 100'000'000);
}

// NotAPicture is kept apart from Corrupt: these headers ask for a format that is not read, rather
// than breaking one that is. Compression 3 depends on the header: bit fields after 40 bytes,
// Huffman coding in the 64-byte one.
TEST(DecodeBmp, VariantsWeDoNotReadAreNotPictures) {
  struct Case {
    const char* name;
    BmpParts bmp;
  } cases[] = {
      {"2 bits", {40, 4, 1, 2, 0, {0, 0, 0, 0}, -1, {}, "xxxx"}},
      {"BI_JPEG", {40, 4, 1, 24, 4, {}, -1, {}, std::string(16, 'x')}},
      {"BI_PNG", {40, 4, 1, 24, 5, {}, -1, {}, std::string(16, 'x')}},
      {"RLE8 with 4 bits", {40, 4, 1, 4, 1, {0, 0}, -1, {}, "xxxx"}},
      {"bit fields with 24 bits",
       {40, 4, 1, 24, 3, {}, -1, {0xFF, 0xFF00, 0xFF0000}, std::string(12, 'x')}},
      {"OS/2 Huffman", {64, 4, 1, 1, 3, {0, 0}, -1, {}, "xxxx"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(MakeBmp(c.bmp)).error, PictureError::NotAPicture) << c.name;
  }
  std::string odd = MakeBmp({40, 4, 1, 24, 0, {}, -1, {}, std::string(12, 'x')});
  // The size is overwritten in the finished file, because MakeBmp would otherwise lay out a header
  // of 200 bytes. Byte 14 follows the file header and is the low byte of the size; the higher ones
  // are already 0.
  odd[14] = static_cast<char>(200);  // header size 200
  EXPECT_EQ(Decode(odd).error, PictureError::NotAPicture);
}

// Files written by ImageMagick, an encoder independent of these tests.
TEST(DecodeBmp, FilesFromAnotherEncoder) {
  for (const char* name :
       {"im_rgb24.bmp", "im_os2_core.bmp", "im_pal4.bmp", "im_rle8.bmp", "im_argb32.bmp"}) {
    SCOPED_TRACE(name);
    const std::string bytes =
        test::ReadFile(test::FixturePath(std::string("fixtures/pictures/") + name));
    // An empty read is reported here and not as a decoding error.
    ASSERT_FALSE(bytes.empty());
    ExpectReference(Decode(bytes));
  }
  for (const char* name : {"im_rgb565.bmp", "im_rgb555.bmp"}) {
    SCOPED_TRACE(name);
    const PictureLoadResult r =
        Decode(test::ReadFile(test::FixturePath(std::string("fixtures/pictures/") + name)));
    ASSERT_EQ(r.error, PictureError::None) << r.reason;
    // Full-range channels come back exactly; the others within the 5/6-bit step.
    EXPECT_EQ(test::PixelAt(r.picture.image, 3, 0), test::Rgb(255, 255, 255));
    // Red, cyan and white have only 0 and 255 in their channels, values that 5 or 6 bits hold
    // without loss.
    EXPECT_EQ(test::PixelAt(r.picture.image, 0, 0), test::Rgb(255, 0, 0));
    EXPECT_EQ(test::PixelAt(r.picture.image, 3, 1), test::Rgb(0, 255, 255));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        const std::uint32_t want = Opaque(ReferenceColor(x, y));
        const std::uint32_t got = test::PixelAt(r.picture.image, x, y);
        // One step of a 5-bit channel is 255 / 31, about 8.2, so 9 allows a whole step plus
        // rounding.
        EXPECT_LE(std::abs(test::RedOf(got) - test::RedOf(want)), 9) << x << ", " << y;
        EXPECT_LE(std::abs(test::GreenOf(got) - test::GreenOf(want)), 9) << x << ", " << y;
        EXPECT_LE(std::abs(test::BlueOf(got) - test::BlueOf(want)), 9) << x << ", " << y;
      }
  }
  const PictureLoadResult mono =
      Decode(test::ReadFile(test::FixturePath("fixtures/pictures/im_mono.bmp")));
  ASSERT_EQ(mono.error, PictureError::None) << mono.reason;
  // The white pixels are the reference's green, white, yellow and cyan; the rest, with 0x7F7F7F
  // among them, are black.
  ExpectRows(mono.picture.image, {{K, W, K, W}, {K, K, W, W}, {K, K, K, K}});
}

}  // namespace
}  // namespace morvi
