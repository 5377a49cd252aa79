// The holiday file loader: line ends, fields, numbers, encodings and the two failures.

#include "holidays/holiday_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace morvi {

bool operator==(const HolidayEntry& a, const HolidayEntry& b) {
  return a.Kind == b.Kind && a.Month == b.Month && a.Day == b.Day && a.Name == b.Name &&
         a.FirstYear == b.FirstYear && a.LastYear == b.LastYear;
}

void PrintTo(const HolidayEntry& e, std::ostream* os) {
  *os << "{\"" << e.Kind << "\", " << e.Month << ", " << e.Day << ", \"" << e.Name << "\", "
      << e.FirstYear << ", " << e.LastYear << "}";
}

namespace {

using Entries = std::vector<HolidayEntry>;

// A literal with its NUL bytes.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

HolidayLoadResult LoadBytes(std::string_view bytes) {
  test::TempDir dir;
  test::WriteFile(dir / "morvi.dat", bytes);
  return LoadHolidays(dir / "morvi.dat");
}

struct LoadCase {
  const char* what;
  std::string bytes;
  Entries entries;
  std::size_t badLine;  // 0: loads without a failure
};

constexpr std::int32_t kOpen = kEveryYearBefore;
constexpr std::int32_t kOpenEnd = kEveryYearAfter;

HolidayEntry Years(HolidayEntry entry, std::int32_t first, std::int32_t last) {
  entry.FirstYear = first;
  entry.LastYear = last;
  return entry;
}

// The entry of a line whose years are broken.
HolidayEntry Never(HolidayEntry entry) {
  entry.FirstYear = kEveryYearAfter;
  entry.LastYear = kEveryYearBefore;
  return entry;
}

const HolidayEntry kNewYear{"FIX", 1, 1, "元日"};
const HolidayEntry kCulture{"FIX", 11, 3, "文化の日"};

// 元日 and 文化の日 in Shift_JIS.
const std::string kNewYearSjis = "FIX,1,1,\x8C\xB3\x93\xFA";
const std::string kCultureSjis = "FIX,11,3,\x95\xB6\x89\xBB\x82\xCC\x93\xFA";

const LoadCase kLoadCases[] = {
    {"empty file", "", {}, 0},
    {"last line without a line end", kNewYearSjis, {kNewYear}, 0},
    {"CR LF after the last line",
     kNewYearSjis + "\r\n" + kCultureSjis + "\r\n",
     {kNewYear, kCulture},
     0},
    {"CR alone", kNewYearSjis + "\r" + kCultureSjis + "\r", {kNewYear, kCulture}, 0},
    {"LF alone", kNewYearSjis + "\n" + kCultureSjis + "\n", {kNewYear, kCulture}, 0},
    {"mixed line ends",
     kNewYearSjis + "\n" + kCultureSjis + "\r" + kNewYearSjis + "\r\n",
     {kNewYear, kCulture, kNewYear},
     0},
    {"one empty line after the last CR LF", kNewYearSjis + "\r\n\r\n", {kNewYear, {}}, 2},
    {"CR LF alone", "\r\n", {{}}, 1},
    {"LF CR is two line ends", kNewYearSjis + "\n\r", {kNewYear, {}}, 2},
    {"empty line in the middle stops the reading",
     kNewYearSjis + "\r\n\r\n" + kCultureSjis + "\r\n",
     {kNewYear, {}},
     2},
    {"fields after the sixth ignored", "FIX,1,1,元日,,,extra,more", {kNewYear}, 0},
    // Fields 5 and 6 are years now: a file that put other words there gets the message.
    {"words in the fifth and sixth fields", "FIX,1,1,元日,extra,more", {Never(kNewYear)}, 1},
    {"first and last year", "FIX,1,1,元日,1949,2030", {Years(kNewYear, 1949, 2030)}, 0},
    {"first year only", "FIX,1,1,元日,1949", {Years(kNewYear, 1949, kOpenEnd)}, 0},
    {"last year only", "FIX,1,1,元日,,1999", {Years(kNewYear, kOpen, 1999)}, 0},
    {"both empty", "FIX,1,1,元日,,", {kNewYear}, 0},
    {"blanks around the years", "FIX,1,1,元日, 2019 ,\t2019 ", {Years(kNewYear, 2019, 2019)}, 0},
    {"a year halves to even", "FIX,1,1,元日,2018.5,2019.5", {Years(kNewYear, 2018, 2020)}, 0},
    {"the first and the last year allowed", "FIX,1,1,元日,1,9999", {Years(kNewYear, 1, 9999)}, 0},
    {"blank year fields", "FIX,1,1,元日, ,\t", {kNewYear}, 0},
    {"one year", "FIX,1,1,元日,2019,2019", {Years(kNewYear, 2019, 2019)}, 0},
    // A year field that holds something but no year is the file's message, not "every year",
    // and the rule of that line holds in no year.
    {"a letter O for a zero", "FIX,1,1,元日,20O0,2000", {Never(kNewYear)}, 1},
    {"a word as the last year", "FIX,1,1,元日,2000,abc", {Never(kNewYear)}, 1},
    {"a word in a year field", "FIX,1,1,元日,from 1949,x", {Never(kNewYear)}, 1},
    {"a year past 32 bits", "FIX,1,1,元日,1e10,2000", {Never(kNewYear)}, 1},
    {"a year of many digits", "FIX,1,1,元日,2000,99999999999999999999", {Never(kNewYear)}, 1},
    {"year 0", "FIX,1,1,元日,0,2000", {Never(kNewYear)}, 1},
    {"negative years", "FIX,1,1,元日,-5,-1", {Never(kNewYear)}, 1},
    {"year 10000", "FIX,1,1,元日,2000,10000", {Never(kNewYear)}, 1},
    {"full-width digits in a year", "FIX,1,1,元日,２０００", {Never(kNewYear)}, 1},
    {"a reversed range", "FIX,1,1,元日,2001,2000", {Never(kNewYear)}, 1},
    {"a reversed range after a good line",
     "FIX,11,3,文化の日,1948\r\nFURIKAE,0,0,振替休日,2000,1973\r\nFIX,1,1,元日",
     {Years(kCulture, 1948, kOpenEnd), Never({"FURIKAE", 0, 0, "振替休日"})},
     2},
    {"NUL in a year field",
     Bytes("FIX,1,1,元日,19\0"
           "49,2000"),
     {Never(kNewYear)},
     1},
    {"seventh field ignored", "FIX,1,1,元日,1949,2030,2040", {Years(kNewYear, 1949, 2030)}, 0},
    {"years on every kind",
     "FURIKAE,0,0,振替休日,1974\r\nKOKUMIN,0,0,国民の休日,2007\r\nKOKUMIN9,9,0,x,2003,2006",
     {Years({"FURIKAE", 0, 0, "振替休日"}, 1974, kOpenEnd),
      Years({"KOKUMIN", 0, 0, "国民の休日"}, 2007, kOpenEnd),
      Years({"KOKUMIN9", 9, 0, "x"}, 2003, 2006)},
     0},
    {"blanks kept in texts", "FIX, 1, 3, 文化の日 ", {{"FIX", 1, 3, " 文化の日 "}}, 0},
    {"blank after the kind word stays", "FIX ,11,3,x", {{"FIX ", 11, 3, "x"}}, 0},
    {"empty name", "FIX,1,1,", {{"FIX", 1, 1, ""}}, 0},
    {"tab around a number", "FIX,\t5\t,\t3 ,x", {{"FIX", 5, 3, "x"}}, 0},
    {"halves to even",
     "FIX,5.5,2.5,x\r\nFIX,3.5,0.5,y\r\nFIX,-0.5,1.49,z",
     {{"FIX", 6, 2, "x"}, {"FIX", 4, 0, "y"}, {"FIX", 0, 1, "z"}},
     0},
    {"sign and exponent",
     "FIX,+1,1e1,x\r\nFIX,-3,.5e1,y",
     {{"FIX", 1, 10, "x"}, {"FIX", -3, 5, "y"}},
     0},
    {"month a word",
     kNewYearSjis + "\r\nFIX,May,3,x\r\n" + kCultureSjis,
     {kNewYear, {"FIX", 0, 0, ""}},
     2},
    {"day a word", "FIX,5,third,x", {{"FIX", 5, 0, ""}}, 1},
    {"empty month", "FIX,,3,x", {{"FIX", 0, 0, ""}}, 1},
    {"number with a trailing word", "FIX,5,3rd,x", {{"FIX", 5, 0, ""}}, 1},
    {"number past 32 bits", "FIX,5,3e10,x", {{"FIX", 5, 0, ""}}, 1},
    {"full-width digits are no number", "FIX,５,3,x", {{"FIX", 0, 0, ""}}, 1},
    {"no comma", "FIX", {{"FIX", 0, 0, ""}}, 1},
    {"three fields", "FIX,1,1", {{"FIX", 1, 1, ""}}, 1},
    {"two fields", "HAPPY,1", {{"HAPPY", 1, 0, ""}}, 1},
    {"UTF-8", "FIX,1,1,元日\r\nFIX,11,3,文化の日\r\n", {kNewYear, kCulture}, 0},
    {"BOM alone", "\xEF\xBB\xBF", {}, 0},
    {"BOM and a line end", "\xEF\xBB\xBF\r\n", {{}}, 1},
    // A stray byte no longer turns the whole file into Shift_JIS, which lost the first rule.
    {"UTF-8 with BOM and a stray byte",
     "\xEF\xBB\xBF"
     "FIX,1,1,元日\r\nFIX,11,3,文化\xFFの日\r\n",
     {kNewYear, {"FIX", 11, 3, "文化\xEF\xBF\xBDの日"}},
     0},
    // ﾃｽﾄｱ in Shift_JIS, bytes that are also valid UTF-8.
    {"Shift_JIS half-width katakana", "FIX,1,1,\xC3\xBD\xC4\xB1", {{"FIX", 1, 1, "ﾃｽﾄｱ"}}, 0},
    {"UTF-8 with BOM",
     "\xEF\xBB\xBF"
     "FIX,1,1,元日\r\n",
     {kNewYear},
     0},
    // 0x5C ("\") is the trail byte of ソ and 表; it must not be taken for a separator.
    {"Shift_JIS trail byte 0x5C", "FIX,1,1,\x83\x5C\x95\x5C", {{"FIX", 1, 1, "ソ表"}}, 0},
    {"invalid Shift_JIS becomes U+FFFD",
     "FIX,1,1,\x8C\xB3\xFF\r\n" + kCultureSjis,
     {{"FIX", 1, 1, "元\xEF\xBF\xBD"}, kCulture},
     0},
    {"cut Shift_JIS lead byte before a comma and a line end",
     "FIX,1,1,\x8C,2000\r\nFIX,2,2,\x8C\r\n" + kCultureSjis,
     {Years({"FIX", 1, 1, "\xEF\xBF\xBD"}, 2000, kOpenEnd),
      {"FIX", 2, 2, "\xEF\xBF\xBD"},
      kCulture},
     0},
    {"NUL in the name",
     kNewYearSjis + "\r\n" + Bytes("FIX,5,3,a\0b\r\n") + kCultureSjis,
     {kNewYear, {"FIX", 5, 3, ""}},
     2},
    {"NUL in the kind", Bytes("F\0X,5,3,x"), {{}}, 1},
    {"NUL in a number", Bytes("FIX,5\0,3,x"), {{"FIX", 0, 0, ""}}, 1},
    {"NUL past the sixth field is ignored", Bytes("FIX,5,3,x,,,\0"), {{"FIX", 5, 3, "x"}}, 0},
    {"zeros after the last line", kNewYearSjis + "\r\n" + std::string(8, '\0'), {kNewYear, {}}, 2},
    {"UTF-16 file",
     Bytes("\xFF\xFE"
           "F\0I\0X\0,\0"
           "1\0,\0"
           "1\0,\0"
           "x\0\r\0\n\0"),
     {{}},
     1},
};

TEST(LoadHolidays, Lines) {
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.what);
    const HolidayLoadResult r = LoadBytes(c.bytes);
    EXPECT_EQ(r.table.Holidays, c.entries);
    EXPECT_EQ(r.error, c.badLine ? HolidayLoadError::Read : HolidayLoadError::None);
    EXPECT_EQ(r.badLine, c.badLine);
    EXPECT_EQ(r.table.HolidayCount(), static_cast<std::int16_t>(c.entries.size()));
  }
}

TEST(LoadHolidays, ResultNamesTheFile) {
  test::TempDir dir;
  test::WriteFile(dir / "morvi.dat", "FIX,x,1,y");
  EXPECT_EQ(LoadHolidays(dir / "morvi.dat").path, dir / "morvi.dat");
  EXPECT_EQ(LoadHolidays(dir / "none.dat").path, dir / "none.dat");
}

TEST(LoadHolidays, OpenFailures) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "folder.dat");
  std::vector<const char*> names = {"missing.dat", "folder.dat"};
#ifndef _WIN32
  ASSERT_EQ(mkfifo((dir / "fifo.dat").c_str(), 0600), 0);  // would block a plain open
  names.push_back("fifo.dat");
#endif
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const HolidayLoadResult r = LoadHolidays(dir / name);
    EXPECT_EQ(r.error, HolidayLoadError::Open);
    EXPECT_TRUE(r.table.Holidays.empty());
    EXPECT_EQ(r.badLine, 0u);
  }
}

TEST(LoadHolidays, UnreadableFileIsAnOpenFailure) {
  test::TempDir dir;
  const auto file = dir / "morvi.dat";
  test::WriteFile(file, "FIX,1,1,x\r\n");
  std::filesystem::permissions(file, std::filesystem::perms::none);
  if (std::ifstream(file).is_open()) GTEST_SKIP() << "running with rights to read any file";
  const HolidayLoadResult r = LoadHolidays(file);
  EXPECT_EQ(r.error, HolidayLoadError::Open);
  EXPECT_TRUE(r.table.Holidays.empty());
}

// A file that opens but cannot be read: the lines read before stay, the failing one adds no
// entry. Reading /proc/self/mem from its start fails with EIO.
TEST(LoadHolidays, ErrorWhileReadingIsAReadFailure) {
  const std::filesystem::path mem = "/proc/self/mem";
  if (!std::filesystem::is_regular_file(mem)) GTEST_SKIP() << "no " << mem;
  const HolidayLoadResult r = LoadHolidays(mem);
  EXPECT_EQ(r.error, HolidayLoadError::Read);
  EXPECT_EQ(r.badLine, 1u);
  EXPECT_TRUE(r.table.Holidays.empty());
}

// Over 64 MiB the file is not read at all, like a profile file: a 2 GiB sparse file costs
// neither its size in memory nor the time to read it.
TEST(LoadHolidays, FilesOver64MiBAreNotRead) {
  struct SizeCase {
    std::uintmax_t size;
    HolidayLoadError error;
    std::size_t entries;
  };
  const SizeCase cases[] = {
      // Read: the NUL bytes make a bad line 2, which keeps its partial entry.
      {kMaxHolidayFileBytes, HolidayLoadError::Read, 2},
      {kMaxHolidayFileBytes + 1, HolidayLoadError::Open, 0},
      {std::uintmax_t{2} << 30, HolidayLoadError::Open, 0},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.size);
    test::TempDir dir;
    const auto file = dir / "morvi.dat";
    test::WriteFile(file, "FIX,1,1,x\r\n");
    std::filesystem::resize_file(file, c.size);  // sparse: zeros after the first line
    const auto start = std::chrono::steady_clock::now();
    const HolidayLoadResult r = LoadHolidays(file);
    EXPECT_LT(std::chrono::steady_clock::now() - start, test::kHangDeadline);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.table.Holidays.size(), c.entries);
  }
}

std::string ManyLines(std::size_t count, const char* end = "\r\n") {
  std::string bytes;
  for (std::size_t i = 1; i <= count; ++i)
    bytes += "FIX," + std::to_string(i % 12 + 1) + ",1,day " + std::to_string(i) + end;
  return bytes;
}

TEST(LoadHolidays, TableHoldsAtMost32767Entries) {
  struct LimitCase {
    const char* what;
    std::string bytes;
    std::size_t badLine;
  };
  const std::string full = ManyLines(32767);
  const LimitCase cases[] = {
      {"32767 lines", full, 0},
      {"32767 lines, no end on the last", full.substr(0, full.size() - 2), 0},
      {"32768 lines", full + "FIX,1,1,more\r\n", 32768},
      {"an empty 32768th line adds no entry", full + "\r\n", 32768},
      {"a bad 32768th line adds no entry", full + "bad", 32768},
      {"LF lines", ManyLines(40000, "\n"), 32768},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    const HolidayLoadResult r = LoadBytes(c.bytes);
    ASSERT_EQ(r.table.Holidays.size(), kMaxHolidayEntries);
    EXPECT_EQ(r.table.HolidayCount(), 32767);
    EXPECT_EQ(r.badLine, c.badLine);
    EXPECT_EQ(r.error, c.badLine ? HolidayLoadError::Read : HolidayLoadError::None);
    const HolidayEntry last{"FIX", 32767 % 12 + 1, 1, "day 32767"};
    EXPECT_EQ(r.table.Holidays.back(), last);
  }
}

// How fast: bench/limits_bench.cpp (HolidayFile/BigFile).
TEST(LoadHolidays, BigFilesAreReadUpToTheEntryLimit) {
  test::TempDir dir;
  // Long lines past the limit as well: they need not be read at all.
  std::string bytes = ManyLines(100000);
  bytes += std::string(20 << 20, 'x');
  test::WriteFile(dir / "morvi.dat", bytes);
  const auto start = std::chrono::steady_clock::now();
  const HolidayLoadResult r = LoadHolidays(dir / "morvi.dat");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.table.Holidays.size(), kMaxHolidayEntries);
  EXPECT_EQ(r.badLine, 32768u);
  EXPECT_LT(took, test::kHangDeadline);
}

}  // namespace
}  // namespace morvi
