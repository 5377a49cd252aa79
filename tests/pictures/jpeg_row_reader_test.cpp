// JpegRowReader: a progressive JPEG read by several decoders at once, each scan by its own or
// (a file with too many scans for that) its scans split in two, a baseline one through a ring
// of rows of blocks; and the rows that come out, whole or damaged, as one decoder gives them.

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include <cstdlib>

#include "pictures/jpeg_row_reader.h"
#include "pictures/jpeg_structure.h"
#include "pictures/picture_jpeg.h"
#include "tests/pictures/jpeg_test_files.h"
#include "tests/pictures/picture_fixtures.h"
#include "tests/support/rgb32_test.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using test::Bytes;
using test::MakeJpeg;
using test::ManyScans;
using test::OddScans;
using test::Progressive;
using test::ReadRows;
using test::ReadRowsAtOnce;
using test::Rows;
using test::Scrambled;
using test::Script;
using test::Structure;
using test::Texture;
using test::WithScans;

std::string Join(const std::string& jpeg, const std::vector<JpegByteRange>& ranges) {
  std::string part;
  for (const JpegByteRange& r : ranges) part += jpeg.substr(r.begin, r.end - r.begin);
  return part;
}

// Every coefficient of every component a scan of its own: 192 scans, far more than a
// decoder each, which the budget lets through for a small picture.
std::vector<jpeg_scan_info> OneCoefficientEach() {
  std::vector<jpeg_scan_info> script;
  for (int c = 0; c < 3; ++c) script.push_back({1, {c}, 0, 0, 0, 0});
  for (int c = 0; c < 3; ++c)
    for (int k = 1; k < 64; ++k) script.push_back({1, {c}, k, k, 0, 0});
  return script;
}

TEST(SplitFirstComponentAc, TheLumaAcScansGoToOneSideAndEverythingElseStaysInOrder) {
  for (int sampling : {TJSAMP_420, TJSAMP_444, TJSAMP_GRAY}) {
    SCOPED_TRACE(sampling);
    const std::string jpeg = MakeJpeg(Texture(96, 64), sampling, 90, TJFLAG_PROGRESSIVE);
    const JpegStructure whole = Structure(jpeg);
    const auto split = SplitFirstComponentAc(jpeg.size(), whole);
    ASSERT_TRUE(split.has_value());
    const std::string main = Join(jpeg, split->main), side = Join(jpeg, split->side);
    const JpegStructure m = Structure(main), s = Structure(side);
    // Each half is a file of its own: the same frame and tables, its scans, the end.
    for (const JpegStructure* part : {&m, &s}) {
      EXPECT_EQ(part->width, 96);
      EXPECT_EQ(part->components, whole.components);
      EXPECT_TRUE(part->endsWithEoi);
    }
    EXPECT_EQ(m.scans + s.scans, whole.scans);
    ASSERT_GT(s.scans, 0);
    for (const JpegScan& scan : s.scanList) {
      EXPECT_GT(scan.ss, 0);
      EXPECT_EQ(scan.firstComponentId, whole.firstComponentId);
    }
    for (const JpegScan& scan : m.scanList)
      EXPECT_TRUE(scan.ss == 0 || scan.firstComponentId != whole.firstComponentId);
  }
}

// A scan moved before scan `before`.
std::string Moved(const std::string& jpeg, std::size_t scan, std::size_t before) {
  const JpegStructure s = Structure(jpeg);
  const JpegScan& moved = s.scanList[scan];
  const std::size_t at = s.scanList[before].begin;
  return jpeg.substr(0, at) + jpeg.substr(moved.begin, moved.end - moved.begin) +
         jpeg.substr(at, moved.begin - at) + jpeg.substr(moved.end);
}

TEST(SplitFirstComponentAc, FilesThatDoNotSplitThatWayAreLeftWhole) {
  const std::string progressive = MakeJpeg(Texture(96, 64), TJSAMP_420, 90, TJFLAG_PROGRESSIVE);
  const JpegStructure p = Structure(progressive);
  // The first luma AC scan moved before every DC scan.
  std::size_t luma = 0;
  while (p.scanList[luma].ss == 0) ++luma;
  const std::string early = Moved(progressive, luma, 0);
  ASSERT_EQ(early.size(), progressive.size());
  const struct {
    const char* name;
    std::string jpeg;
  } cases[] = {
      {"baseline", MakeJpeg(Texture(96, 64), TJSAMP_420, 90)},
      {"without its last scan", progressive.substr(0, p.scanList.back().begin) + "\xFF\xD9"},
      {"AC before DC", early},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(SplitFirstComponentAc(c.jpeg.size(), Structure(c.jpeg)).has_value()) << c.name;
}

TEST(JpegRowReader, AProgressiveFileReadByScansOrInTwoGivesTheRowsOfOneDecoder) {
  const struct {
    int w, h, sampling, denom;
    Script script;
  } cases[] = {
      {333, 211, TJSAMP_420, 1, Script::Standard}, {333, 211, TJSAMP_444, 2, Script::Standard},
      {200, 120, TJSAMP_422, 1, Script::Standard}, {200, 120, TJSAMP_440, 4, Script::Standard},
      {257, 93, TJSAMP_411, 1, Script::Standard},  {150, 150, TJSAMP_GRAY, 1, Script::Standard},
      {333, 211, TJSAMP_420, 1, Script::Odd},      {200, 120, TJSAMP_444, 2, Script::Odd},
      {333, 211, TJSAMP_420, 1, Script::Many},     {200, 120, TJSAMP_422, 4, Script::Many},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sampling) + " 1/" + std::to_string(c.denom) + " script " +
                 std::to_string(static_cast<int>(c.script)));
    const std::string jpeg = Progressive(Texture(c.w, c.h), c.sampling, c.script);
    const JpegStructure s = Structure(jpeg);
    ASSERT_EQ(ScanParts(jpeg.size(), s, 16).has_value(), c.script != Script::Many);
    if (c.script == Script::Many) {
      ASSERT_TRUE(SplitFirstComponentAc(jpeg.size(), s).has_value());
    }
    const JpegFullDecode one = DecodeJpegFull(Bytes(jpeg), jpeg.size(), c.denom);
    ASSERT_EQ(one.error, PictureError::None) << one.reason;
    const Rows many = ReadRows(jpeg, c.denom);
    ASSERT_EQ(many.error, PictureError::None);
    EXPECT_TRUE(test::SamePixels(many.image, one.image));
  }
}

TEST(JpegRowReader, HundredsOfScansOfASmallPictureDecode) {
  const std::string standard = MakeJpeg(Texture(33, 31), TJSAMP_420, 85, TJFLAG_PROGRESSIVE);
  const std::string many = WithScans(standard, OneCoefficientEach());
  ASSERT_EQ(Structure(many).scans, 192);
  const PictureLoadResult whole = DecodeJpeg(Bytes(many), many.size(), 33, 31);
  ASSERT_EQ(whole.error, PictureError::None) << whole.reason;
  EXPECT_TRUE(test::SamePixels(whole.picture.image,
                               DecodeJpeg(Bytes(standard), standard.size(), 33, 31).picture.image));
  const Rows rows = ReadRows(many, 1);
  ASSERT_EQ(rows.error, PictureError::None);
  EXPECT_TRUE(test::SamePixels(rows.image, DecodeJpegFull(Bytes(many), many.size(), 1).image));
}

// A file of one scan is read on a thread of its own into a ring of a few rows of blocks,
// which the rows are made from as it goes: pictures many times taller than the ring.
TEST(JpegRowReader, AOneScanFileReadThroughARingGivesTheRowsOfOneDecoder) {
  const struct {
    int w, h, sampling, denom;
  } cases[] = {
      {600, 1200, TJSAMP_420, 1}, {333, 211, TJSAMP_444, 1}, {257, 900, TJSAMP_GRAY, 1},
      {400, 700, TJSAMP_422, 2},  {300, 500, TJSAMP_440, 4}, {64, 8, TJSAMP_420, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " +
                 std::to_string(c.sampling) + " 1/" + std::to_string(c.denom));
    const std::string jpeg = MakeJpeg(Texture(c.w, c.h), c.sampling, 85);
    const JpegFullDecode one = DecodeJpegFull(Bytes(jpeg), jpeg.size(), c.denom);
    ASSERT_EQ(one.error, PictureError::None) << one.reason;
    for (const unsigned threads : {1u, 8u}) {  // one decoder, or the ring
      const Rows rows = ReadRows(jpeg, c.denom, threads);
      ASSERT_EQ(rows.error, PictureError::None) << threads;
      EXPECT_TRUE(test::SamePixels(rows.image, one.image)) << threads;
    }
  }
  // Damage anywhere is refused as one decoder refuses it, also after rows were made.
  const std::string jpeg = MakeJpeg(Texture(600, 1200), TJSAMP_420, 90);
  const JpegScan scan = Structure(jpeg).scanList.at(0);
  for (const std::size_t percent : {10, 50, 95}) {
    const std::string scrambled =
        Scrambled(jpeg, scan.begin + (scan.end - scan.begin) * percent / 100);
    const JpegFullDecode one = DecodeJpegFull(Bytes(scrambled), scrambled.size(), 1);
    EXPECT_EQ(ReadRows(scrambled, 1).error, one.error) << percent << " %: " << one.reason;
  }
}

// Cancel, from another thread, ends every wait of the scans' decoders and of the rows': a
// reader whose scan waits for rows never asked for (a ring) or whose rows wait for scans.
TEST(JpegRowReader, CancelEndsEveryWaitAndTheReadsFail) {
  const Rgb32Image texture = Texture(640, 2400);
  const std::pair<const char*, std::string> files[] = {
      {"one scan", MakeJpeg(texture, TJSAMP_420, 90)},
      {"progressive", MakeJpeg(texture, TJSAMP_420, 90, TJFLAG_PROGRESSIVE)}};
  for (const auto& file : files)
    for (const int rowsFirst : {0, 40}) {
      const char* name = file.first;
      const std::string& jpeg = file.second;
      SCOPED_TRACE(std::string(name) + ", " + std::to_string(rowsFirst) + " rows first");
      test::WithinDeadline(name, [&] {
        JpegRowReader reader;
        ASSERT_TRUE(reader.Open(Bytes(jpeg), jpeg.size(), 1, Structure(jpeg), 8));
        Rgb32Image rows = Rgb32Image::New(reader.Width(), 40);
        const auto stride = static_cast<std::size_t>(rows.Stride());
        ASSERT_TRUE(reader.Start());
        if (rowsFirst > 0) {
          ASSERT_TRUE(reader.Read(rows.Bits(), stride, rowsFirst));
        }
        const std::uint64_t before = reader.Progress();
        std::thread cancelling([&reader] { reader.Cancel(); });
        cancelling.join();
        // The ring's scan is held 16 rows of blocks ahead: it would wait for ever.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        bool failed = false;
        for (int y = rowsFirst; y < reader.Height() && !failed; y += 40)
          failed = !reader.Read(rows.Bits(), stride, std::min(40, reader.Height() - y));
        EXPECT_TRUE(failed || !reader.Finish());
        EXPECT_EQ(reader.error, PictureError::Corrupt);
        EXPECT_GE(reader.Progress(), before);
      });
    }
}

// Each scan as a file of its own, and the scans it waits for: those before it on the same
// coefficients of the same component (libjpeg's own progression of a colour photo).
TEST(ScanParts, EachScanWithTheEarlierScansOnItsCoefficients) {
  const std::string jpeg = MakeJpeg(Texture(96, 64), TJSAMP_420, 90, TJFLAG_PROGRESSIVE);
  const JpegStructure s = Structure(jpeg);
  const auto parts = ScanParts(jpeg.size(), s, 16);
  ASSERT_TRUE(parts.has_value());
  ASSERT_EQ(parts->size(), 10u);
  // DC; Y 1-5; Cr, Cb 1-63; Y 6-63; Y refined; DC refined; Cr, Cb, Y refined. Y 6-63 waits
  // for Y 1-5, whose damaged data may run past coefficient 5.
  const std::vector<std::vector<int>> after = {{},     {},  {},  {},  {1},
                                               {1, 4}, {0}, {2}, {3}, {1, 4, 5}};
  for (std::size_t j = 0; j < parts->size(); ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ((*parts)[j].after, after[j]);
    const JpegStructure alone = Structure(Join(jpeg, (*parts)[j].bytes));
    ASSERT_EQ(alone.scans, 1);
    EXPECT_EQ(alone.scanList[0].ss, s.scanList[j].ss);
    EXPECT_EQ(alone.scanList[0].ah, s.scanList[j].ah);
    EXPECT_EQ(alone.width, 96);
    EXPECT_TRUE(alone.endsWithEoi);
  }
}

TEST(ScanParts, FilesNotReadScanByScan) {
  const std::string progressive = MakeJpeg(Texture(96, 64), TJSAMP_420, 90, TJFLAG_PROGRESSIVE);
  const JpegStructure p = Structure(progressive);
  const struct {
    const char* name;
    std::string jpeg;
  } cases[] = {
      {"baseline", MakeJpeg(Texture(96, 64), TJSAMP_420, 90)},
      {"without its last scan", progressive.substr(0, p.scanList.back().begin) + "\xFF\xD9"},
      {"luma AC before DC", Moved(progressive, 1, 0)},
      {"the last bit of luma before the one above it", Moved(progressive, 9, 5)},
      {"more scans than decoders", WithScans(progressive, ManyScans())},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(ScanParts(c.jpeg.size(), Structure(c.jpeg), 16)) << c.name;
  EXPECT_TRUE(ScanParts(progressive.size(), p, 10));
  EXPECT_FALSE(ScanParts(progressive.size(), p, 9));
}

// Rows made by several decoders at once from one set of coefficients, each skipping the rows
// the others make, at any size of group: the rows of one decoder.
TEST(JpegRowReader, SeveralReadersAtOnceGiveTheRowsOfOneDecoder) {
  const struct {
    int w, h, sampling, denom, flags;
    unsigned readers;
    int group;
  } cases[] = {
      {333, 211, TJSAMP_420, 1, TJFLAG_PROGRESSIVE, 4, 32},
      {333, 211, TJSAMP_420, 1, TJFLAG_PROGRESSIVE, 3, 7},  // groups across rows of blocks
      {333, 211, TJSAMP_420, 2, TJFLAG_PROGRESSIVE, 2, 16},
      {200, 120, TJSAMP_422, 1, TJFLAG_PROGRESSIVE, 4, 8},
      {200, 120, TJSAMP_440, 4, TJFLAG_PROGRESSIVE, 3, 5},
      {257, 93, TJSAMP_411, 1, TJFLAG_PROGRESSIVE, 2, 1},
      {150, 150, TJSAMP_GRAY, 1, TJFLAG_PROGRESSIVE, 4, 24},
      {160, 40, TJSAMP_444, 8, TJFLAG_PROGRESSIVE, 8, 1},      // more readers than groups of blocks
      {1600, 1200, TJSAMP_420, 1, TJFLAG_PROGRESSIVE, 4, 64},  // rows made as the scans go
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sampling) + " 1/" + std::to_string(c.denom) + " readers " +
                 std::to_string(c.readers) + " group " + std::to_string(c.group));
    const std::string jpeg = MakeJpeg(Texture(c.w, c.h), c.sampling, 85, c.flags);
    const JpegFullDecode one = DecodeJpegFull(Bytes(jpeg), jpeg.size(), c.denom);
    ASSERT_EQ(one.error, PictureError::None) << one.reason;
    const test::ParallelRows many = ReadRowsAtOnce(jpeg, c.denom, c.readers, c.group);
    EXPECT_EQ(many.readers, c.readers);
    ASSERT_EQ(many.rows.error, PictureError::None);
    EXPECT_TRUE(test::SamePixels(many.rows.image, one.image));
  }
}

// A baseline file is decoded as it is read: one reader.
TEST(JpegRowReader, ReadersAtOnceOnlyForHeldCoefficients) {
  const std::string baseline = MakeJpeg(Texture(120, 80), TJSAMP_420, 85, 0);
  const test::ParallelRows one = ReadRowsAtOnce(baseline, 1, 4, 16);
  EXPECT_EQ(one.readers, 1u);
  EXPECT_EQ(one.rows.error, PictureError::None);
}

// The other decoders start when the file is opened; a reader let go before its rows (the
// placement went another way) stops them instead of waiting for them.
TEST(JpegRowReader, AReaderLetGoBeforeItsRowsStopsItsOtherDecoders) {
  for (const Script script : {Script::Standard, Script::Many}) {
    SCOPED_TRACE(static_cast<int>(script));
    // Large enough that a decode takes far longer than starting its decoders.
    const std::string jpeg = Progressive(Texture(4000, 3000), TJSAMP_420, script);
    const auto now = [] { return std::chrono::steady_clock::now(); };
    auto start = now();
    ASSERT_EQ(ReadRows(jpeg, 1).error, PictureError::None);
    const auto whole = now() - start;
    start = now();
    for (int i = 0; i < 10; ++i) {
      JpegRowReader reader;
      ASSERT_TRUE(reader.Open(Bytes(jpeg), jpeg.size(), 1, Structure(jpeg)));
    }
    // How much sooner than a decode each reader goes is speed, which the benchmark measures
    // (waiting for each decode took about 7 wholes); here only that none is waited for
    // endlessly, and the ratio for the log.
    const auto letGo = now() - start;
    EXPECT_LT(letGo, test::kHangDeadline);
    RecordProperty("let_go_per_whole_decode",
                   std::to_string(static_cast<double>(letGo.count()) / 10 /
                                  static_cast<double>(std::max<std::int64_t>(1, whole.count()))));
    EXPECT_EQ(ReadRows(jpeg, 1).error, PictureError::None);  // and the next one reads whole
  }
}

TEST(JpegRowReader, DamageInAnyScanIsDamageAsInOneDecoder) {
  for (const Script script : {Script::Standard, Script::Odd, Script::Many}) {
    const std::string jpeg = Progressive(Texture(300, 200), TJSAMP_420, script);
    const JpegStructure s = Structure(jpeg);
    for (const JpegScan& scan : s.scanList) {
      if (scan.end - scan.begin < 64) continue;
      const std::string scrambled = Scrambled(jpeg, (scan.begin + scan.end) / 2);
      SCOPED_TRACE("scan at " + std::to_string(scan.begin) + " ss " + std::to_string(scan.ss));
      const JpegFullDecode one = DecodeJpegFull(Bytes(scrambled), scrambled.size(), 1);
      const Rows two = ReadRows(scrambled, 1);
      EXPECT_EQ(two.error, one.error) << one.reason;
      if (one.error == PictureError::None) {
        EXPECT_TRUE(test::SamePixels(two.image, one.image));
      }
      // Found by the decode that several readers wait for, it fails every one of them.
      const test::ParallelRows many = ReadRowsAtOnce(scrambled, 1, 4, 16);
      EXPECT_EQ(many.rows.error, one.error) << one.reason;
      if (one.error == PictureError::None) {
        EXPECT_TRUE(test::SamePixels(many.rows.image, one.image));
      }
    }
  }
}

}  // namespace
}  // namespace morvi
