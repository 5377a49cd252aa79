// A progressive JPEG read by several decoders at once: each scan by its own, or (a file with
// too many scans for that) its scans split in two; and the rows that come out, whole or
// damaged, as one decoder gives them.

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <QImage>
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

#include "compose/board.h"
#include "compose/placement.h"
#include "compose/streamed_placement.h"
#include "pictures/jpeg_row_reader.h"
#include "pictures/jpeg_structure.h"
#include "pictures/picture_jpeg.h"
#include "tests/compose/picture_fixtures.h"
#include "tests/support/qt_image.h"
#include "tests/support/rgb32_test.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using test::MakeJpeg;

Rgb32Image Texture(int w, int h) {
  Rgb32Image image = Rgb32Image::New(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.Row(y)[x] =
          (test::Rgb((x * 7 + y * 3) & 255, ((x ^ y) * 5) & 255, (x / 9 + y / 5) * 40));
  return image;
}

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

JpegStructure Structure(const std::string& jpeg) {
  return ReadJpegStructure(Bytes(jpeg), jpeg.size());
}

std::string Join(const std::string& jpeg, const std::vector<JpegByteRange>& ranges) {
  std::string part;
  for (const JpegByteRange& r : ranges) part += jpeg.substr(r.begin, r.end - r.begin);
  return part;
}

// `jpeg` with 12 bytes from `at` on turned to others.
std::string Scrambled(const std::string& jpeg, std::size_t at) {
  std::string scrambled = jpeg;
  for (std::size_t i = at; i < at + 12; ++i) scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5A);
  return scrambled;
}

// The same coefficients stored with another progression; libjpeg checks the script.
std::string WithScans(const std::string& jpeg, const std::vector<jpeg_scan_info>& script) {
  jpeg_decompress_struct in{};
  jpeg_compress_struct out{};
  jpeg_error_mgr inErrors{}, outErrors{};
  in.err = jpeg_std_error(&inErrors);
  jpeg_create_decompress(&in);
  jpeg_mem_src(&in, Bytes(jpeg), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&in, TRUE);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
  out.err = jpeg_std_error(&outErrors);
  jpeg_create_compress(&out);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&out, &bytes, &size);
  jpeg_copy_critical_parameters(&in, &out);
  out.scan_info = script.data();
  out.num_scans = static_cast<int>(script.size());
  jpeg_write_coefficients(&out, coefficients);
  jpeg_finish_compress(&out);
  jpeg_finish_decompress(&in);
  std::string stored(reinterpret_cast<const char*>(bytes), size);
  std::free(bytes);
  jpeg_destroy_compress(&out);
  jpeg_destroy_decompress(&in);
  return stored;
}

// 18 scans: more than get a decoder each, so the file is read in two halves.
std::vector<jpeg_scan_info> ManyScans() {
  std::vector<jpeg_scan_info> script;
  for (int c = 0; c < 3; ++c) script.push_back({1, {c}, 0, 0, 0, 0});
  for (const auto& [ss, se] : {std::pair{1, 1},
                               {2, 2},
                               {3, 3},
                               {4, 4},
                               {5, 5},
                               {6, 8},
                               {9, 12},
                               {13, 20},
                               {21, 30},
                               {31, 45},
                               {46, 63}})
    script.push_back({1, {0}, ss, se, 0, 0});
  for (int c = 1; c < 3; ++c) {
    script.push_back({1, {c}, 1, 10, 0, 0});
    script.push_back({1, {c}, 11, 63, 0, 0});
  }
  return script;
}

// An order of scans unlike libjpeg's own: luma DC alone and refined late, chroma DC
// together, bands of one component refined out of the order they were begun in.
std::vector<jpeg_scan_info> OddScans() {
  return {{1, {0}, 0, 0, 0, 1},  {2, {1, 2}, 0, 0, 0, 0}, {1, {2}, 1, 63, 0, 0},
          {1, {0}, 6, 63, 0, 1}, {1, {0}, 1, 5, 0, 0},    {1, {0}, 0, 0, 1, 0},
          {1, {1}, 1, 63, 0, 1}, {1, {0}, 6, 63, 1, 0},   {1, {1}, 1, 63, 1, 0}};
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

// The rows JpegRowReader gives, in bands of 7 (a failure as an error).
struct Rows {
  Rgb32Image image;
  PictureError error = PictureError::None;
};
// `threads` as the consumer's: from 2 on, a one-scan file's scan has a thread of its own.
Rows ReadRows(const std::string& jpeg, int denom, unsigned threads = 8) {
  Rows rows;
  JpegRowReader reader;
  if (reader.Open(Bytes(jpeg), jpeg.size(), denom, Structure(jpeg), threads) && reader.Start()) {
    rows.image = Rgb32Image::New(reader.Width(), reader.Height());
    for (int y = 0; y < reader.Height() && rows.error == PictureError::None; y += 7) {
      if (!reader.Read(reinterpret_cast<std::uint8_t*>(rows.image.Row(y)),
                       static_cast<std::size_t>(rows.image.Stride()),
                       std::min(7, reader.Height() - y)))
        rows.error = reader.error;
    }
    if (rows.error == PictureError::None && !reader.Finish()) rows.error = reader.error;
  } else {
    rows.error = reader.error;
  }
  return rows;
}

// The rows of `readers` readers at once, reader r taking the groups of `group` rows r,
// r + readers, ... (a failure as an error), and how many readers the file allowed.
struct ParallelRows {
  Rows rows;
  unsigned readers = 0;
};
ParallelRows ReadRowsAtOnce(const std::string& jpeg, int denom, unsigned readers, int group) {
  ParallelRows out;
  JpegRowReader reader;
  if (!reader.Open(Bytes(jpeg), jpeg.size(), denom, Structure(jpeg), 8)) {
    out.rows.error = reader.error;
    return out;
  }
  out.readers = reader.Readers(readers);
  Rgb32Image& image = out.rows.image;
  image = Rgb32Image::New(reader.Width(), reader.Height());
  image.Fill(0);
  const int groups = (reader.Height() + group - 1) / group;
  std::vector<std::thread> threads;
  std::vector<char> failed(out.readers, 0);
  for (unsigned r = 0; r < out.readers; ++r)
    threads.emplace_back([&, r] {
      for (int g = static_cast<int>(r); g < groups; g += static_cast<int>(out.readers)) {
        const int first = g * group, count = std::min(group, reader.Height() - first);
        if (!reader.ReadAt(r, reinterpret_cast<std::uint8_t*>(image.Row(first)),
                           static_cast<std::size_t>(image.Stride()), first, count)) {
          failed[r] = 1;
          return;
        }
      }
    });
  for (std::thread& t : threads) t.join();
  if (std::count(failed.begin(), failed.end(), 1) > 0 || !reader.Finish())
    out.rows.error = reader.error;
  return out;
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

TEST(SplitFirstComponentAc, FilesThatDoNotSplitThatWayAreLeftWhole) {
  const std::string progressive = MakeJpeg(Texture(96, 64), TJSAMP_420, 90, TJFLAG_PROGRESSIVE);
  const JpegStructure p = Structure(progressive);
  // The first luma AC scan moved before every DC scan.
  std::string early = progressive.substr(0, p.scanList[0].begin);
  std::size_t luma = 0;
  while (p.scanList[luma].ss == 0) ++luma;
  const JpegScan& moved = p.scanList[luma];
  early += progressive.substr(moved.begin, moved.end - moved.begin);
  early += progressive.substr(p.scanList[0].begin, moved.begin - p.scanList[0].begin);
  early += progressive.substr(moved.end);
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

// How the file is read: each scan by its own decoder, or in two halves.
enum class Script { Standard, Odd, Many };
std::string Progressive(const Rgb32Image& image, int sampling, Script script) {
  const std::string standard = MakeJpeg(image, sampling, 85, TJFLAG_PROGRESSIVE);
  if (script == Script::Standard) return standard;
  return WithScans(standard, script == Script::Odd ? OddScans() : ManyScans());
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

// A scan moved before scan `before`.
std::string Moved(const std::string& jpeg, std::size_t scan, std::size_t before) {
  const JpegStructure s = Structure(jpeg);
  const JpegScan& moved = s.scanList[scan];
  const std::size_t at = s.scanList[before].begin;
  return jpeg.substr(0, at) + jpeg.substr(moved.begin, moved.end - moved.begin) +
         jpeg.substr(at, moved.begin - at) + jpeg.substr(moved.end);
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
    const ParallelRows many = ReadRowsAtOnce(jpeg, c.denom, c.readers, c.group);
    EXPECT_EQ(many.readers, c.readers);
    ASSERT_EQ(many.rows.error, PictureError::None);
    EXPECT_TRUE(test::SamePixels(many.rows.image, one.image));
  }
}

// A baseline file is decoded as it is read: one reader.
TEST(JpegRowReader, ReadersAtOnceOnlyForHeldCoefficients) {
  const std::string baseline = MakeJpeg(Texture(120, 80), TJSAMP_420, 85, 0);
  const ParallelRows one = ReadRowsAtOnce(baseline, 1, 4, 16);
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
      const ParallelRows many = ReadRowsAtOnce(scrambled, 1, 4, 16);
      EXPECT_EQ(many.rows.error, one.error) << one.reason;
      if (one.error == PictureError::None) {
        EXPECT_TRUE(test::SamePixels(many.rows.image, one.image));
      }
    }
  }
}

// What the drop's own path makes of a file on a small board: the refusal, or the pixels.
struct Outcome {
  bool streamed = false;
  PictureError error = PictureError::None;
  std::string reason;
  QImage board;
  bool operator==(const Outcome&) const = default;
};
Outcome PlacedStreamed(const std::string& jpeg, unsigned threads) {
  Outcome out;
  Board board;
  EXPECT_TRUE(board.ResizeUnfilled(40, 30));
  const auto r = PlaceJpegStreamed(Bytes(jpeg), jpeg.size(), 40, 30, true, 0, board, threads);
  out.streamed = r.has_value();
  if (!r) return out;
  out.error = r->error;
  out.reason = r->reason;
  if (r->error == PictureError::None) out.board = test::AsQImage(board.Image()).copy();
  return out;
}

// The file cut at several points, a byte turned in each scan, and one in every scan at once
// (so that several decoders meet damage).
std::vector<std::pair<std::string, std::string>> Damaged(const std::string& name,
                                                         const std::string& jpeg) {
  std::vector<std::pair<std::string, std::string>> cases;
  const JpegStructure s = Structure(jpeg);
  const JpegScan& last = s.scanList.back();
  for (const std::size_t keep :
       {jpeg.size() * 3 / 10, jpeg.size() * 7 / 10, (last.begin + last.end) / 2, jpeg.size() - 3})
    cases.emplace_back(name + " cut at " + std::to_string(keep), jpeg.substr(0, keep));
  for (const int third : {1, 2}) {
    std::string everyScan = jpeg;
    for (std::size_t j = 0; j < s.scanList.size(); ++j) {
      const JpegScan& scan = s.scanList[j];
      const std::size_t data = scan.begin + 8 + 2 * static_cast<std::size_t>(scan.components);
      if (scan.end <= data + 4) continue;
      const std::size_t at = data + (scan.end - data) * static_cast<std::size_t>(third) / 3;
      everyScan[at] = static_cast<char>(everyScan[at] ^ 0x24);
      if (third == 1) {
        std::string flipped = jpeg;
        flipped[at] = everyScan[at];
        cases.emplace_back(name + " scan " + std::to_string(j) + " byte " + std::to_string(at),
                           std::move(flipped));
      }
    }
    cases.emplace_back(name + " every scan, " + std::to_string(third) + "/3", everyScan);
  }
  // The second scan cut short near its end, and each later one damaged at its start: they
  // meet their damage first, but a decoder reading the scans in turn meets the cut first.
  if (s.scanList.size() > 2) {
    std::string late = jpeg;
    const std::size_t at = s.scanList[1].end - 6;
    late[at] = '\xFF';
    late[at + 1] = '\xD3';
    for (std::size_t j = 2; j < s.scanList.size(); ++j) {
      const JpegScan& scan = s.scanList[j];
      const std::size_t early = scan.begin + 10 + 2 * static_cast<std::size_t>(scan.components);
      late[early] = static_cast<char>(late[early] ^ 0xFF);
    }
    cases.emplace_back(name + " cut late, then damaged early", late);
  }
  return cases;
}

// Busy threads beside the decodes, so that their threads are scheduled every which way.
class Load {
 public:
  explicit Load(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i)
      threads_.emplace_back([this] {
        for (unsigned x = 1; !stop_.load(std::memory_order_relaxed); x = x * 1103515245u + 12345u)
          if (x % 4096 == 0) std::this_thread::yield();
      });
  }
  ~Load() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;

 private:
  std::atomic<bool> stop_ = false;
  std::vector<std::thread> threads_;
};

// Empty when every run of a damaged `jpeg`, at every thread count, gives the first run's
// result (and the whole-picture path's, where both take it); else how one differs.
std::string HowRunsDiffer(const std::string& jpeg, int runs) {
  const unsigned threadCounts[] = {1, 2, 3, 8};
  std::string differs;
  const Outcome first = PlacedStreamed(jpeg, 1);
  const ParallelRows rows = ReadRowsAtOnce(jpeg, 1, 3, 8);
  const PictureLoadResult whole = DecodeJpeg(Bytes(jpeg), jpeg.size(), 40, 30, true);
  if (first.streamed && first.error != PictureError::None && whole.error != PictureError::None &&
      first.error != whole.error)
    differs = "refused for " + first.reason + ", the whole picture for " + whole.reason;
  if (first.streamed && first.error == PictureError::None && whole.error == PictureError::None) {
    Board board;
    if (!board.ResizeUnfilled(40, 30)) std::abort();
    PlacePicture(board, whole.picture, true, 0);
    if (board.Image() != first.board) differs = "not the whole-picture path's pixels";
  }
  for (int run = 0; run < runs && differs.empty(); ++run) {
    for (const unsigned threads : threadCounts)
      if (!(PlacedStreamed(jpeg, threads) == first))
        differs = "run " + std::to_string(run) + ", " + std::to_string(threads) +
                  " threads: not the first run's " + first.reason;
    // Several readers of held coefficients (photos of 2 megapixels or more), every tenth
    // run. Rows made before a failure are whatever each reader had reached.
    if (run % 10 != 0) continue;
    const ParallelRows again = ReadRowsAtOnce(jpeg, 1, 3, 8);
    if (again.rows.error != rows.rows.error ||
        (rows.rows.error == PictureError::None &&
         !test::SamePixels(again.rows.image, rows.rows.image)))
      differs = "run " + std::to_string(run) + ": three readers' rows differ";
  }
  return differs;
}

// A damaged file gives one result, whichever decoder of its scans meets the damage first and
// whatever the others have done by then: the same picture or the same refusal on every run,
// for any number of threads, and the picture the whole-picture path gives when both take it.
// The committed file is a progressive one whose luma 1-5 scan, damaged, writes coefficients
// of the luma 6-63 scan, which ran beside it (one of two pictures run to run).
TEST(JpegRowReader, ADamagedFileGivesOneResultOnEveryRunAndThreadCount) {
  std::vector<std::pair<std::string, std::string>> cases = {
      {"band overrun", test::ReadFile(test::FixturePath(
                           "fixtures/pictures/damaged_progressive_band_overrun.jpg"))}};
  const struct {
    const char* name;
    std::string jpeg;
  } files[] = {
      {"4:2:0", Progressive(Texture(64, 48), TJSAMP_420, Script::Standard)},
      {"grey", Progressive(Texture(48, 36), TJSAMP_GRAY, Script::Standard)},
      {"4:4:4 odd", Progressive(Texture(48, 40), TJSAMP_444, Script::Odd)},
      {"4:2:2 in two", Progressive(Texture(64, 48), TJSAMP_422, Script::Many)},
      {"baseline ring", MakeJpeg(Texture(40, 300), TJSAMP_420, 85)},
  };
  for (const auto& f : files)
    for (auto& c : Damaged(f.name, f.jpeg)) cases.push_back(std::move(c));
  constexpr int kRuns = 50;
  // The cases run four at a time, beside a busy thread.
  const Load load(1);
  std::atomic<std::size_t> next = 0;
  std::vector<std::string> differs(cases.size());
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < cases.size();) {
        differs[i] = HowRunsDiffer(cases[i].second, kRuns);
      }
    });
  for (std::thread& t : workers) t.join();
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_TRUE(differs[i].empty()) << cases[i].first << ": " << differs[i];
}

}  // namespace
}  // namespace morvi
