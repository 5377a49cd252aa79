// The decode budget of JPEG files, read from their markers, and the files it refuses.

#include "pictures/jpeg_structure.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "pictures/picture_jpeg.h"
#include "tests/pictures/picture_fixtures.h"
#include "tests/support/rgb32_test.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using test::LastJpegScan;
using test::MakeJpeg;
using test::WithExtraJpegScans;
using test::WithJpegFrameSize;

// Reads the markers only; the tests of the budget and the makers of the files below both go
// through it.
JpegStructure Structure(const std::string& jpeg) {
  return ReadJpegStructure(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
}

PictureLoadResult Decode(const std::string& jpeg) {
  return DecodeJpeg(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), 640, 480);
}

// Red rises across and green rises down, while x ^ y in blue changes from pixel to pixel, so that
// the blocks hold more than their DC value.
Rgb32Image Photo(int width, int height) {
  Rgb32Image image = Rgb32Image::New(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.Row(y)[x] = test::Rgb(x * 255 / width, y * 255 / height, (x ^ y) & 255);
  return image;
}

std::string Progressive(int subsampling) {
  return MakeJpeg(Photo(64, 48), subsampling, 90, TJFLAG_PROGRESSIVE);
}

TEST(ReadJpegStructure, ScansCoefficientsAndTheEnd) {
  const std::string baseline = MakeJpeg(Photo(64, 48), TJSAMP_420, 90);
  JpegStructure s = Structure(baseline);
  EXPECT_TRUE(s.frameFound);
  EXPECT_FALSE(s.progressive);
  EXPECT_EQ(s.width, 64);
  EXPECT_EQ(s.height, 48);
  EXPECT_EQ(s.scans, 1);
  EXPECT_EQ(s.coefficientBytes, 0u);  // decoded row by row
  // 4 x 3 MCUs of 16 x 16 px: 4 luma and 2 chroma blocks each, and the scan's own cost.
  EXPECT_EQ(s.scanBlocks, 4u * 3 * 6 + kJpegScanCostBlocks);
  EXPECT_TRUE(s.endsWithEoi);
  EXPECT_TRUE(s.scansComplete);

  s = Structure(Progressive(TJSAMP_420));
  EXPECT_TRUE(s.progressive);
  EXPECT_GT(s.scans, 5);
  // A progressive picture is held whole until its last scan: 72 blocks of 64 coefficients, 2 bytes
  // each, are 9216 bytes.
  EXPECT_EQ(s.coefficientBytes, 4u * 3 * 6 * 64 * 2);
  EXPECT_TRUE(s.endsWithEoi);
  EXPECT_TRUE(s.scansComplete);

  const std::string progressive = Progressive(TJSAMP_444);
  // The end marker is the last two bytes. Losing it alone leaves every scan in place.
  s = Structure(progressive.substr(0, progressive.size() - 2));
  EXPECT_FALSE(s.endsWithEoi);
  EXPECT_TRUE(s.scansComplete);
  // Cut exactly where the last scan begins: no header is broken, but the progression lacks its
  // last step.
  s = Structure(progressive.substr(0, LastJpegScan(progressive)));
  EXPECT_FALSE(s.scansComplete);
  EXPECT_FALSE(s.cutInHeader);
  // A few bytes further the file ends inside a header, which is reported apart from a cut between
  // scans.
  s = Structure(progressive.substr(0, LastJpegScan(progressive) + 5));
  EXPECT_TRUE(s.cutInHeader);
}

// Hostile files: each is refused quickly with its reason, before any pixel memory is taken.
struct HostileCase {
  // Also the test's name in gtest, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // A function, so that a file is built only by the test that uses it and not when the cases are
  // listed.
  std::function<std::string()> bytes;
  PictureError error;
  const char* detail;  // a phrase of the reason
};

const std::vector<HostileCase>& HostileCases() {
  // Built at the first call, which gtest makes while it registers the tests, for their number and
  // names.
  static const std::vector<HostileCase> cases = {
      // Each scan costs work of its own, however small the picture.
      {"TooManyScans",
       [] { return WithExtraJpegScans(MakeJpeg(Photo(8, 8), TJSAMP_GRAY, 90), 60000); },
       PictureError::TooComplex, "60001 scans"},
      // Four components at full resolution of 165 megapixels.
      {"CoefficientsBeyondTheBudget",
       [] {
         // Only the frame header claims the large size, so the content does not matter. 15000 x
         // 11000 samples of 4 components at 2 bytes each are 1320000000 bytes, about 1259 MiB.
         const std::vector<std::uint8_t> cmyk(16 * 16 * 4, 100);
         return WithJpegFrameSize(
             MakeJpeg(cmyk, 16, 16, TJPF_CMYK, TJSAMP_444, 90, TJFLAG_PROGRESSIVE), 15000, 11000);
       },
       PictureError::TooComplex, "MiB of coefficients"},
      {"ScanBlocksBeyondTheBudget",
       [] {
         // Filled up to 100 scans, however many the encoder wrote. 10000 x 10000 grey is 1250 x
         // 1250 blocks, some 156 million over all scans, while the coefficients take only about
         // 191 MiB, less than a photo that passes below. So it is the blocks that refuse this one.
         const std::string grey = Progressive(TJSAMP_GRAY);
         return WithJpegFrameSize(WithExtraJpegScans(grey, 100 - Structure(grey).scans), 10000,
                                  10000);
       },
       PictureError::TooComplex, "blocks"},
      {"CutBetweenScans",
       [] {
         // A missing end marker alone is accepted (see the neighbours below), so the refusal has
         // to come from the incomplete progression.
         const std::string p = Progressive(TJSAMP_420);
         return p.substr(0, LastJpegScan(p));
       },
       PictureError::Corrupt, "scans missing"},
      {"CutInsideAScanHeader",
       [] {
         const std::string p = Progressive(TJSAMP_420);
         return p.substr(0, LastJpegScan(p) + 6);
       },
       PictureError::Corrupt, "cut short"},
      {"CutInsideTheLastScan",
       [] {
         const std::string p = Progressive(TJSAMP_444);
         // Halfway from the start of the last scan to the end of the file, so the cut falls in
         // coded data and not in a header.
         return p.substr(0, (LastJpegScan(p) + p.size()) / 2);
       },
       PictureError::Corrupt, ""},
      {"OddSamplingCut",
       [] {
         const std::string odd =
             test::ReadFile(test::FixturePath("fixtures/pictures/im_sampling31.jpg"));
         return odd.substr(0, odd.size() * 6 / 10);
       },
       PictureError::Corrupt, ""},
      {"OddSamplingClaimingTooMuch",
       [] {
         const std::string odd =
             test::ReadFile(test::FixturePath("fixtures/pictures/im_sampling31.jpg"));
         // Hundreds of scans pass on a small picture and 48 megapixels pass with an ordinary
         // progression; here it is the two multiplied that exceed the budget.
         return WithJpegFrameSize(WithExtraJpegScans(odd, 200), 4000, 4000);
       },
       PictureError::TooComplex, "blocks"},
  };
  return cases;
}

// The parameter is an index into HostileCases(), which the test and the name function both look
// up.
class HostileJpeg : public ::testing::TestWithParam<std::size_t> {};

TEST_P(HostileJpeg, IsRefusedQuicklyWithItsReason) {
  const HostileCase& c = HostileCases()[GetParam()];
  const std::string bytes = c.bytes();
  // The clock starts once the file is built, so only the decoder's time counts.
  const auto start = std::chrono::steady_clock::now();
  const PictureLoadResult r = Decode(bytes);
  EXPECT_LT(std::chrono::steady_clock::now() - start, test::kHangDeadline);
  EXPECT_EQ(r.error, c.error) << r.reason;
  // The phrase may stand anywhere in the reason, so the wording around it is free to change.
  EXPECT_NE(r.reason.find(c.detail), std::string::npos) << r.reason;
  EXPECT_TRUE(r.picture.image.IsNull());
}

// The range stops before size(), so a case added to the list gets its test with no change here.
INSTANTIATE_TEST_SUITE_P(Files, HostileJpeg,
                         ::testing::Range<std::size_t>(0, HostileCases().size()),
                         [](const auto& row) { return HostileCases()[row.param].name; });

// The same files within the limits decode: the whole odd-sampling fixture, and without its
// end marker.
TEST(HostileJpegNeighbours, FilesJustWithinTheBudgetDecode) {
  const std::string odd = test::ReadFile(test::FixturePath("fixtures/pictures/im_sampling31.jpg"));
  const PictureLoadResult whole = Decode(odd);
  ASSERT_EQ(whole.error, PictureError::None) << whole.reason;
  const PictureLoadResult noEoi = Decode(odd.substr(0, odd.size() - 2));
  ASSERT_EQ(noEoi.error, PictureError::None) << noEoi.reason;
  // With all scans complete, the missing marker must not change a single pixel.
  EXPECT_TRUE(test::SamePixels(noEoi.picture.image, whole.picture.image));
  const std::string grey = Progressive(TJSAMP_GRAY);
  // 200 scans in all, but of 64 x 48 grey: 8 x 6 = 48 blocks each, 9600 together besides the cost
  // of each scan.
  const std::string many = WithExtraJpegScans(grey, 200 - Structure(grey).scans);
  EXPECT_EQ(Structure(many).scans, 200);
  EXPECT_TRUE(JpegBudgetRefusal(Structure(many)).empty());
}

// The budget grows with the picture: ordinary large photos of any sampling and progression
// pass, and so do hundreds of scans of a small picture.
TEST(JpegBudgetRefusal, OrdinaryLargePhotosPass) {
  const struct {
    const char* name;
    // Added to the encoder's own scans, which are 6 for progressive grey: 144 more make 150, and
    // 54 more make 60. The 150 scans of 33 x 31 visit 5 x 4 blocks each, 3000 in all; the 60 of
    // 8000 x 8000 visit a million each, so the shorter script is the one refused.
    int sampling, flags, width, height, extraScans;
    bool refused;
  } cases[] = {
      {"48 MP progressive 4:4:4 (274 MiB)", TJSAMP_444, TJFLAG_PROGRESSIVE, 8000, 6000, 0, false},
      {"100 MP progressive 4:2:0", TJSAMP_420, TJFLAG_PROGRESSIVE, 12000, 8400, 0, false},
      {"200 MP baseline 4:2:0", TJSAMP_420, 0, 16000, 12500, 0, false},
      {"150 scans of 33 x 31", TJSAMP_GRAY, TJFLAG_PROGRESSIVE, 33, 31, 144, false},
      {"60 scans of 8000 x 8000 grey", TJSAMP_GRAY, TJFLAG_PROGRESSIVE, 8000, 8000, 54, true},
  };
  for (const auto& c : cases) {
    // The budget reads nothing but markers, so a 64 x 48 file with its frame size rewritten is
    // enough, and no picture of 200 megapixels has to be encoded.
    const std::string jpeg = WithJpegFrameSize(
        WithExtraJpegScans(MakeJpeg(Photo(64, 48), c.sampling, 90, c.flags), c.extraScans), c.width,
        c.height);
    EXPECT_EQ(JpegBudgetRefusal(Structure(jpeg)).empty(), !c.refused) << c.name;
  }
}

}  // namespace
}  // namespace morvi
