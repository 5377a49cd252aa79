/*
 * Exercises JPEG decoding, EXIF orientation and the choice of a reduced decode size, on pictures
 * encoded in memory plus a few committed files. Most tests take one path: QuadImage or GreyJpeg
 * gives JPEG bytes, which may then get an EXIF block, a patched frame size, a cut or scrambled
 * bytes, and Decode passes them to DecodeJpeg. A result carries two sizes: Width and Height are
 * those of the whole upright picture, while the image itself may be smaller after a reduced
 * decode. Coding is lossy, so colours are compared within a tolerance; SamePixels serves where two
 * pictures must match exactly.
 */
#include "pictures/picture_jpeg.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdlib>

#include "pictures/picture.h"
#include "tests/pictures/picture_fixtures.h"
#include "tests/support/rgb32_test.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using test::ExifEntry;
using test::ExifTiff;
using test::MakeJpeg;
using test::QuadImage;
using test::WithApp1Exif;
using test::WithJpegFrameSize;

// Pixels are 0xAARRGGBB with alpha 255. Near looks at the colour channels alone, so the alpha byte
// here matters only to the separate check in ExpectQuarters.
constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu,
                        kWhite = 0xFFFFFFFFu;

// The default board is far larger than the 32 x 16 pictures, so these decode at full size; a
// reduced decode needs a large picture or a small board.
PictureLoadResult Decode(const std::string& jpeg, std::int32_t boardW = 640,
                         std::int32_t boardH = 480) {
  // The length goes along with the pointer because JPEG data holds zero bytes. The ratio argument
  // is left at its default, which stretches the picture over the board.
  return DecodeJpeg(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), boardW,
                    boardH);
}

// Each channel must lie within the tolerance on its own, so a large error in one is not averaged
// away by the other two. Alpha is ignored.
bool Near(std::uint32_t got, std::uint32_t want, int tolerance) {
  return std::abs(test::RedOf(got) - test::RedOf(want)) <= tolerance &&
         std::abs(test::GreenOf(got) - test::GreenOf(want)) <= tolerance &&
         std::abs(test::BlueOf(got) - test::BlueOf(want)) <= tolerance;
}

// The colours at the centres of the four quarters of an upright picture.
void ExpectQuarters(const Rgb32Image& image, std::uint32_t topLeft, std::uint32_t topRight,
                    std::uint32_t bottomLeft, std::uint32_t bottomRight, int tolerance = 12) {
  // A failed ASSERT in a helper leaves only the helper: the calling test goes on with its next
  // statement.
  ASSERT_FALSE(image.IsNull());
  const int w = image.Width(), h = image.Height();
  // For 32 x 16 the probes are (8, 4), (24, 4), (8, 12) and (24, 12), the middles of the 16 x 8
  // blocks. Points nearer the block edges would pick up the blur of chroma subsampling. A picture
  // turned to 16 x 32 is probed at (4, 8), (12, 8) and so on, again mid-block.
  const struct {
    int x, y;
    std::uint32_t want;
    const char* where;
  } probes[] = {{w / 4, h / 4, topLeft, "top left"},
                {3 * w / 4, h / 4, topRight, "top right"},
                {w / 4, 3 * h / 4, bottomLeft, "bottom left"},
                {3 * w / 4, 3 * h / 4, bottomRight, "bottom right"}};
  for (const auto& p : probes) {
    const std::uint32_t got = test::PixelAt(image, p.x, p.y);
    EXPECT_TRUE(Near(got, p.want, tolerance))
        << p.where << ": got " << std::hex << got << ", want " << p.want;
    // Near does not see alpha, so a decoder that left the fourth byte at zero would pass without
    // this line.
    EXPECT_EQ(got >> 24, 255u) << p.where;
  }
}

std::string Fixture(const char* name) {
  return test::ReadFile(test::FixturePath(std::string("fixtures/pictures/") + name));
}

TEST(DecodeJpeg, EncodingsFromLibturbojpeg) {
  struct Case {
    const char* name;
    int subsampling;
    int flags;
  } cases[] = {{"baseline 4:4:4", TJSAMP_444, 0},
               {"baseline 4:2:2", TJSAMP_422, 0},
               {"baseline 4:2:0", TJSAMP_420, 0},
               {"progressive 4:2:0", TJSAMP_420, TJFLAG_PROGRESSIVE},
               {"progressive 4:4:4", TJSAMP_444, TJFLAG_PROGRESSIVE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureLoadResult r = Decode(MakeJpeg(QuadImage(), c.subsampling, 95, c.flags));
    ASSERT_EQ(r.error, PictureError::None) << r.reason;
    EXPECT_EQ(r.picture.Width, 32);
    EXPECT_EQ(r.picture.Height, 16);
    // Rows follow each other without padding: 32 pixels make a stride of 128 bytes.
    EXPECT_EQ(r.picture.image.Stride(), r.picture.image.Width() * 4);
    ExpectQuarters(r.picture.image, kRed, kGreen, kBlue, kWhite);
  }
}

TEST(DecodeJpeg, GreyComesOutAsGreyRgb) {
  // TJSAMP_GRAY keeps only luma: red gives 0.299 x 255 = 76, green 0.587 x 255 = 150 and blue
  // 0.114 x 255 = 29, the same in all three channels after decoding.
  const PictureLoadResult r = Decode(MakeJpeg(QuadImage(), TJSAMP_GRAY));
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  // BT.601 luma of red, green, blue and white.
  ExpectQuarters(r.picture.image, test::Rgb(76, 76, 76), test::Rgb(150, 150, 150),
                 test::Rgb(29, 29, 29), kWhite, 4);
}

TEST(DecodeJpeg, CmykIsStoredInvertedWithOrWithoutAnAdobeSegment) {
  // Inks as Adobe stores them: 255 - amount. Red is no cyan, full magenta and yellow.
  const Rgb32Image quad = QuadImage();
  std::vector<std::uint8_t> cmyk;
  for (int y = 0; y < quad.Height(); ++y)
    for (int x = 0; x < quad.Width(); ++x) {
      // With inks stored as 255 - amount, the RGB bytes serve directly as C, M and Y. Red (255, 0,
      // 0) becomes C 255 (no cyan), M 0 and Y 0 (full ink); K 255 means no black.
      const std::uint32_t c = test::PixelAt(quad, x, y);
      cmyk.insert(cmyk.end(), {static_cast<std::uint8_t>(test::RedOf(c)),
                               static_cast<std::uint8_t>(test::GreenOf(c)),
                               static_cast<std::uint8_t>(test::BlueOf(c)), 255});
    }
  // libturbojpeg converts CMYK input to YCCK when it compresses, so this covers the transformed
  // form.
  const std::string ycck = MakeJpeg(cmyk, 32, 16, TJPF_CMYK, TJSAMP_444);
  PictureLoadResult r = Decode(ycck);
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  ExpectQuarters(r.picture.image, kRed, kGreen, kBlue, kWhite);

  // Plain CMYK (no YCCK transform) as ImageMagick writes it.
  const std::string plain = Fixture("im_cmyk.jpg");
  r = Decode(plain);
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  ExpectQuarters(r.picture.image, kRed, kGreen, kBlue, kWhite);

  // Without its Adobe segment (which says YCCK) the same bytes are plain CMYK, read as djpeg
  // and ImageMagick read them (stored inverted, their colours at the quarters' centres), not
  // as their negative.
  const std::size_t app14 = plain.find("\xFF\xEE");
  ASSERT_NE(app14, std::string::npos);
  // The segment length is big-endian and counts its own two bytes but not the two marker bytes,
  // hence the erase of 2 + length.
  const std::size_t length = static_cast<unsigned char>(plain[app14 + 2]) << 8 |
                             static_cast<unsigned char>(plain[app14 + 3]);
  std::string stripped = plain;
  stripped.erase(app14, 2 + length);
  r = Decode(stripped);
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  // The same scan data gives red at the top left with the segment and (179, 171, 0) without it. A
  // tolerance of 1 keeps the two readings well apart.
  ExpectQuarters(r.picture.image, test::Rgb(179, 171, 0), test::Rgb(105, 212, 235),
                 test::Rgb(226, 0, 149), test::Rgb(0, 128, 128), 1);
}

// Files written by ImageMagick, an encoder independent of these tests.
TEST(DecodeJpeg, FilesFromAnotherEncoder) {
  for (const char* name : {"im_base.jpg", "im_progressive.jpg", "im_sampling31.jpg"}) {
    SCOPED_TRACE(name);
    const PictureLoadResult r = Decode(Fixture(name));
    ASSERT_EQ(r.error, PictureError::None) << r.reason;
    EXPECT_EQ(r.picture.Width, 32);
    EXPECT_EQ(r.picture.Height, 16);
    ExpectQuarters(r.picture.image, kRed, kGreen, kBlue, kWhite, 16);
  }
  // ImageMagick's grey is BT.709 luma.
  const PictureLoadResult grey = Decode(Fixture("im_gray.jpg"));
  ASSERT_EQ(grey.error, PictureError::None) << grey.reason;
  // BT.709 weights give 0.2126 x 255 = 54, 0.7152 x 255 = 182 and 0.0722 x 255 = 18, clearly
  // different from the BT.601 values of the grey test above.
  ExpectQuarters(grey.picture.image, test::Rgb(54, 54, 54), test::Rgb(182, 182, 182),
                 test::Rgb(18, 18, 18), kWhite, 5);
}

TEST(DecodeJpeg, ExifOrientationTurnsThePictureUpright) {
  const std::string plain = MakeJpeg(QuadImage(), TJSAMP_444);
  // Colours are listed as they must appear after turning. Values 1 to 4 keep the sides, 5 to 8
  // swap them. For 6 the stored picture turns 90 degrees clockwise: the stored bottom left (blue)
  // arrives at the top left and the stored top left (red) at the top right.
  struct Case {
    int orientation;
    int width, height;
    std::uint32_t tl, tr, bl, br;
  } cases[] = {
      {1, 32, 16, kRed, kGreen, kBlue, kWhite}, {2, 32, 16, kGreen, kRed, kWhite, kBlue},
      {3, 32, 16, kWhite, kBlue, kGreen, kRed}, {4, 32, 16, kBlue, kWhite, kRed, kGreen},
      {5, 16, 32, kRed, kBlue, kGreen, kWhite}, {6, 16, 32, kBlue, kRed, kWhite, kGreen},
      {7, 16, 32, kWhite, kGreen, kBlue, kRed}, {8, 16, 32, kGreen, kWhite, kRed, kBlue},
  };
  for (bool bigEndian : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "orientation " << c.orientation << (bigEndian ? " MM" : " II"));
      // Tag 0x0112 is the orientation, a single SHORT (type 3). The entry before it makes the
      // reader step over a foreign tag instead of finding the orientation first.
      const std::string tiff =
          ExifTiff({{0x010F, 2, 4, 0}, {0x0112, 3, 1, static_cast<std::uint32_t>(c.orientation)}},
                   bigEndian);
      const PictureLoadResult r = Decode(WithApp1Exif(plain, tiff));
      ASSERT_EQ(r.error, PictureError::None) << r.reason;
      EXPECT_EQ(r.picture.Width, c.width);
      EXPECT_EQ(r.picture.Height, c.height);
      EXPECT_EQ(test::SizeOf(r.picture.image), (test::ImageSize{c.width, c.height}));
      ExpectQuarters(r.picture.image, c.tl, c.tr, c.bl, c.br);
    }
  }
}

TEST(ExifOrientation, MalformedBlocksReadAsUpright) {
  // Layout the edits below rely on: bytes 0-1 byte order, 2-3 the number 42, 4-7 the IFD offset
  // (8), 8-9 the entry count, and 12-byte entries from byte 10. In big-endian order the low byte
  // of a field is its last, hence the indexes 3 and 7.
  const std::string good = ExifTiff({{0x0112, 3, 1, 6}}, true);
  auto orientation = [](const std::string& tiff) {
    return ExifOrientation(reinterpret_cast<const std::uint8_t*>(tiff.data()), tiff.size());
  };
  // A control: the undamaged block must give 6, or the 1 expected below would also come from a
  // reader that finds nothing at all.
  ASSERT_EQ(orientation(good), 6);
  EXPECT_EQ(orientation(ExifTiff({{0x0112, 3, 1, 6}}, false)), 6);

  std::string badOrder = good;
  badOrder[0] = badOrder[1] = 'X';
  std::string badMagic = good;
  badMagic[3] = 43;
  std::string ifdPastEnd = good;
  ifdPastEnd[7] = 100;
  std::string ifdInHeader = good;
  ifdInHeader[7] = 2;
  std::string manyEntries = good;  // 65535 entries claimed, one present
  // Clearing the tag of the one real entry forces the search on towards the claimed 65535 entries,
  // so it has to stop where the bytes end.
  manyEntries[8] = manyEntries[9] = static_cast<char>(0xFF);
  manyEntries[10] = manyEntries[11] = 0;  // the present one is not the orientation
  // Each case must give 1, upright. The 16-byte cut falls inside the entry's count field, after
  // tag and type; the LONG case holds a valid 6 and is refused for its type alone.
  const struct {
    const char* name;
    std::string tiff;
  } cases[] = {
      {"empty", ""},
      {"header only", good.substr(0, 8)},
      {"cut inside the entry", good.substr(0, 16)},
      {"unknown byte order", badOrder},
      {"not 42", badMagic},
      {"IFD past the end", ifdPastEnd},
      {"IFD inside the header", ifdInHeader},
      {"more entries than bytes", manyEntries},
      {"LONG instead of SHORT", ExifTiff({{0x0112, 4, 1, 6}}, true)},
      {"no values", ExifTiff({{0x0112, 3, 0, 6}}, true)},
      {"out of range 0", ExifTiff({{0x0112, 3, 1, 0}}, true)},
      {"out of range 9", ExifTiff({{0x0112, 3, 1, 9}}, true)},
      {"no orientation tag", ExifTiff({{0x010F, 2, 4, 0}}, true)},
  };
  for (const auto& c : cases) EXPECT_EQ(orientation(c.tiff), 1) << c.name;
}

TEST(DecodeJpeg, BrokenMarkerSegmentsDoNotStopTheDecode) {
  // The first segment claims 0x7FFF = 32767 bytes; the second claims 4, its own two length bytes
  // plus "Ex". The literals are split because E is a hex digit and would be drawn into the escape
  // before it, and they carry explicit lengths because the second one contains a zero byte.
  const std::string plain = MakeJpeg(QuadImage(), TJSAMP_444);
  // An APP1 whose length runs past the file, and one too short for "Exif".
  for (const std::string& segment : {std::string("\xFF\xE1\x7F\xFF"
                                                 "Exif",
                                                 8),
                                     std::string("\xFF\xE1\x00\x04"
                                                 "Ex",
                                                 6)}) {
    // SOI takes the first two bytes, so the damaged segment becomes the first one a marker reader
    // meets.
    const std::string jpeg = plain.substr(0, 2) + segment + plain.substr(2);
    const JpegMarkers markers =
        ReadJpegMarkers(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size());
    EXPECT_EQ(markers.orientation, 1);
    // Decoding may succeed or fail here, but a failure must be reported as Corrupt and not as some
    // other error.
    const PictureLoadResult r = Decode(jpeg);
    if (r.error == PictureError::None) {
      EXPECT_EQ(r.picture.Width, 32);
    } else {
      EXPECT_EQ(r.error, PictureError::Corrupt);
    }
  }
}

// Both sides must keep at least four times the needed size. For 240 x 320, 1/4 of 6000 x 4000
// gives 1500 x 1000: the width is ample, but 1000 / 320 is only 3.1, so 1/2 is taken. Where no
// reduced scale is enough, the full size stands.
TEST(JpegDecodeSize, SmallestScaleThatLeavesAtLeastAFourfoldShrink) {
  struct Case {
    std::int32_t w, h, needW, needH;
    JpegSize size;
  } cases[] = {
      {6000, 4000, 1920, 1080, {6000, 4000}},  // 1/2 would leave only 1.56x: full size
      {6000, 4000, 750, 500, {3000, 2000}},    // exactly four times: 1/2
      {6000, 4000, 751, 500, {6000, 4000}},
      {6000, 4000, 3840, 2160, {6000, 4000}},  // full size rather than 3/4
      {6000, 4000, 7680, 4320, {6000, 4000}},  // smaller than the board: full size
      {6000, 4000, 240, 320, {3000, 2000}},    // 1/2: 1/4 would leave 3.1x
      {6000, 4000, 90, 60, {750, 500}},        // 1/8 is the smallest there is
      {2000, 1000, 62, 31, {250, 125}},
      {2001, 1001, 62, 31, {251, 126}},  // 1/8, sides rounded up
      {2001, 1001, 62, 32, {501, 251}},  // one more row needs 1/4
      {100, 100, 100, 100, {100, 100}},
      {8000, 6000, 500, 375, {2000, 1500}},   // 1/4
      {5640, 3172, 1280, 720, {5640, 3172}},  // 1/2 would leave 2.2x
  };
  for (const Case& c : cases)
    EXPECT_EQ(JpegDecodeSize(c.w, c.h, c.needW, c.needH), c.size)
        << c.w << " x " << c.h << " for " << c.needW << " x " << c.needH;
}

// Horizontal bands running from black to nearly white: row y holds y * 255 / h, so row 500 of 1000
// is 127. One byte per pixel keeps the 100-megapixel source at 100 MB.
std::string GreyJpeg(int w, int h) {
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    std::fill_n(grey.begin() + static_cast<std::ptrdiff_t>(y) * w, w,
                static_cast<std::uint8_t>(y * 255 / h));
  return MakeJpeg(grey, w, h, TJPF_GRAY, TJSAMP_GRAY, 75);
}

TEST(DecodeJpeg, LargePictureIsDecodedReducedButKeepsItsFullSize) {
  const std::string jpeg = GreyJpeg(2000, 1000);
  // 1/2, which leaves a 5x shrink; 1/4 would leave 2.5x.
  PictureLoadResult r = Decode(jpeg, 200, 100);
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  EXPECT_EQ(test::SizeOf(r.picture.image), (test::ImageSize{1000, 500}));
  EXPECT_EQ(r.picture.Width, 2000);
  EXPECT_EQ(r.picture.Height, 1000);

  // Stored on its side: the board's sides swap for the decode, the result stands upright.
  const std::string sideways = WithApp1Exif(jpeg, ExifTiff({{0x0112, 3, 1, 6}}, false));
  // The upright 100 x 200 board is 200 x 100 for the stored picture, so 1/2 is enough. Without the
  // swap, 500 rows would be only 2.5 times 200 and the decode would stay at full size.
  r = Decode(sideways, 100, 200);
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  EXPECT_EQ(test::SizeOf(r.picture.image), (test::ImageSize{500, 1000}));
  EXPECT_EQ(r.picture.Width, 1000);
  EXPECT_EQ(r.picture.Height, 2000);

  // A board of unknown size decodes at full size.
  r = Decode(jpeg, 0, 0);
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  EXPECT_EQ(test::SizeOf(r.picture.image), (test::ImageSize{2000, 1000}));
}

TEST(DecodeJpeg, KeptRatioNeedsOnlyThePlacementRectangle) {
  const std::string jpeg = GreyJpeg(2000, 1000);
  auto decode = [&](const std::string& bytes, bool keepRatio) {
    return DecodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 100, 100,
                      keepRatio);
  };
  // Stretched it must cover 100 x 100, and four times that needs 1/2; with its ratio kept
  // only 100 x 50, and 1/4 leaves four times that.
  EXPECT_EQ(test::SizeOf(decode(jpeg, false).picture.image), (test::ImageSize{1000, 500}));
  // 1/4 gives 500 x 250, which covers 400 x 200; 1/8 would give 250 x 125 and fall short.
  EXPECT_EQ(test::SizeOf(decode(jpeg, true).picture.image), (test::ImageSize{500, 250}));
  // Upright it is 1000 x 2000, placed as 50 x 100: stored, that is 100 x 50.
  const PictureLoadResult r = decode(WithApp1Exif(jpeg, ExifTiff({{0x0112, 3, 1, 8}}, true)), true);
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  EXPECT_EQ(test::SizeOf(r.picture.image), (test::ImageSize{250, 500}));
  EXPECT_EQ(r.picture.Width, 1000);
  EXPECT_EQ(r.picture.Height, 2000);
}

TEST(DecodeJpeg, FortyEightAndOneHundredMegapixelsLoad) {
  // Qt's default 128 MB allocation limit refuses 48 megapixels at full size.
  PictureLoadResult r = Decode(GreyJpeg(8000, 6000), 1920, 1080);
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  // At four bytes a pixel this image takes 192 million bytes. 1/2 would leave 4000 columns, fewer
  // than 4 x 1920 = 7680, so no reduction applies.
  EXPECT_EQ(test::SizeOf(r.picture.image), (test::ImageSize{8000, 6000}));
  EXPECT_EQ(r.picture.Width, 8000);
  r = Decode(GreyJpeg(10000, 10000), 640, 480);
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  // 1/4 would leave 2500 columns, just short of 4 x 640 = 2560, so 1/2 is the smallest scale
  // allowed.
  EXPECT_EQ(test::SizeOf(r.picture.image), (test::ImageSize{5000, 5000}));
  EXPECT_EQ(r.picture.Height, 10000);
}

TEST(DecodeJpeg, SizeIsCheckedBeforeAnyPixelMemory) {
  // The file holds data for only 32 x 16 pixels, so TooLarge can come only from the size in the
  // frame header; a decoder that began reading pixels would report Corrupt.
  const std::string small = MakeJpeg(QuadImage(), TJSAMP_444);
  EXPECT_EQ(Decode(WithJpegFrameSize(small, 65535, 65535)).error, PictureError::TooLarge);
  // 20000 x 10000 is the limit of 200 million pixels and one more row exceeds it. The 65535 x
  // 65535 case above also overflows a signed 32-bit product.
  EXPECT_EQ(Decode(WithJpegFrameSize(small, 20000, 10001)).error, PictureError::TooLarge);
  // Exactly the limit passes; the data for 32 x 16 pixels then runs out.
  EXPECT_EQ(Decode(WithJpegFrameSize(small, 20000, 10000), 64, 64).error, PictureError::Corrupt);
}

TEST(DecodeJpeg, TruncatedOrDamagedFiles) {
  const std::string whole = GreyJpeg(256, 256);
  // The explicit size_t gives the list a single element type. The cuts run from inside the picture
  // data down to SOI and one more byte.
  for (std::size_t keep : {whole.size() * 6 / 10, std::size_t{200}, std::size_t{100},
                           std::size_t{20}, std::size_t{3}}) {
    const PictureLoadResult r = Decode(whole.substr(0, keep));
    EXPECT_EQ(r.error, PictureError::Corrupt) << keep << " of " << whole.size();
    // A partly decoded picture is not handed out along with the error.
    EXPECT_TRUE(r.picture.image.IsNull());
  }
  const std::string progressive = MakeJpeg(QuadImage(), TJSAMP_420, 95, TJFLAG_PROGRESSIVE);
  EXPECT_EQ(Decode(progressive.substr(0, progressive.size() * 2 / 3)).error, PictureError::Corrupt);

  // Only the final EOI marker missing, every scan whole: the same pixels as the whole file
  // (djpeg agrees), baseline and progressive.
  for (const std::string& file : {whole, progressive}) {
    // The whole file is decoded first as the reference. EOI is the last two bytes, FF D9, so
    // dropping them leaves every scan complete.
    const PictureLoadResult full = Decode(file);
    ASSERT_EQ(full.error, PictureError::None) << full.reason;
    const PictureLoadResult noEoi = Decode(file.substr(0, file.size() - 2));
    ASSERT_EQ(noEoi.error, PictureError::None) << noEoi.reason;
    EXPECT_TRUE(test::SamePixels(noEoi.picture.image, full.picture.image));
  }

  // Stray bytes before the end marker: libjpeg warns, viewers show the picture, so do we.
  const std::string stray = whole.substr(0, whole.size() - 2) + "\x12\x34\xFF\xD9";
  const PictureLoadResult r = Decode(stray);
  ASSERT_EQ(r.error, PictureError::None) << r.reason;
  EXPECT_EQ(r.picture.Width, 256);

  // Scrambled entropy data: either shown (damaged) or refused, never a crash.
  for (std::size_t at : {whole.size() / 3, whole.size() / 2, whole.size() * 3 / 4}) {
    // XOR with a non-zero constant is sure to change each of the 16 bytes, whatever they held.
    std::string scrambled = whole;
    for (std::size_t i = at; i < at + 16; ++i)
      scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5A);
    const PictureLoadResult s = Decode(scrambled);
    EXPECT_TRUE(s.error == PictureError::None || s.error == PictureError::Corrupt);
    if (s.error == PictureError::None) {
      EXPECT_EQ(test::SizeOf(s.picture.image), (test::ImageSize{256, 256}));
    }
  }
}

TEST(OrientPicture, OtherValuesLeaveThePictureAsItIs) {
  const Rgb32Image quad = QuadImage();
  // Copy keeps quad untouched as the reference for the comparison. Only 2 to 8 move pixels; 1 is
  // already upright, and 0, 9 and -3 are no orientations.
  for (int o : {0, 1, 9, -3})
    EXPECT_TRUE(test::SamePixels(OrientPicture(quad.Copy(), o), quad)) << o;
}

}  // namespace
}  // namespace morvi
