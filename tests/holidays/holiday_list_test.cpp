// A published holiday list: its lines, its names, and where the holiday table differs.

#include "holidays/holiday_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace morvi {
namespace {

using namespace std::chrono;

std::string Iso(year_month_day d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return text;
}

// "YYYY-MM-DD name" for each listed day.
std::vector<std::string> Listed(const HolidayListResult& result) {
  std::vector<std::string> lines;
  for (const ListedHoliday& day : result.days) lines.push_back(Iso(day.date) + " " + day.name);
  return lines;
}

struct ListCase {
  const char* what;
  std::string text;
  std::vector<std::string> days;
  HolidayListError error;
  std::size_t badLine;
};

const char kHeader[] = "国民の祝日・休日月日,国民の祝日・休日名称";

const ListCase kListCases[] = {
    {"the Cabinet Office's form",
     std::string(kHeader) + "\r\n1955/1/1,元日\r\n2019/5/1,休日（祝日扱い）\r\n",
     {"1955-01-01 元日", "2019-05-01 休日（祝日扱い）"},
     HolidayListError::None,
     0},
    {"no header", "2024/2/12,休日\n", {"2024-02-12 休日"}, HolidayListError::None, 0},
    {"dashes, leading zeros, blanks, quotes, more fields",
     "date,name\n 2024-02-12 , \"休日\" ,extra\n\"2024/02/23\",天皇誕生日\n",
     {"2024-02-12 休日", "2024-02-23 天皇誕生日"},
     HolidayListError::None,
     0},
    {"blank lines anywhere",
     "\r\n\r\nh\r\n\r\n2024/1/1,元日\r\n  \r\n",
     {"2024-01-01 元日"},
     HolidayListError::None,
     0},
    {"CR alone",
     "h\r2024/1/1,元日\r2024/1/8,成人の日",
     {"2024-01-01 元日", "2024-01-08 成人の日"},
     HolidayListError::None,
     0},
    {"only a header", std::string(kHeader) + "\r\n", {}, HolidayListError::Empty, 0},
    {"empty", "", {}, HolidayListError::Empty, 0},
    {"a bad line after the header",
     "h\n2024/1/1,元日\n2024/13/1,x\n",
     {"2024-01-01 元日"},
     HolidayListError::BadLine,
     3},
    {"no such day", "h\n2023/2/29,x\n", {}, HolidayListError::BadLine, 2},
    {"no comma", "h\n2024/1/1\n", {}, HolidayListError::BadLine, 2},
    {"year 0", "h\n0/1/1,x\n", {}, HolidayListError::BadLine, 2},
    {"five-digit year", "h\n20240/1/1,x\n", {}, HolidayListError::BadLine, 2},
    {"text after the day", "h\n2024/1/1x,x\n", {}, HolidayListError::BadLine, 2},
    {"mixed separators", "h\n2024/1-1,x\n", {}, HolidayListError::BadLine, 2},
};

TEST(HolidayList, Lines) {
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(c.what);
    const HolidayListResult r = ParseHolidayList(c.text);
    EXPECT_EQ(Listed(r), c.days);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.badLine, c.badLine);
  }
}

TEST(HolidayList, Files) {
  test::TempDir dir;
  // Shift_JIS, as the Cabinet Office publishes it: 元日.
  test::WriteFile(dir / "sjis.csv", "date,name\r\n2024/1/1,\x8C\xB3\x93\xFA\r\n");
  test::WriteFile(dir / "bom.csv",
                  "\xEF\xBB\xBF"
                  "2024/1/1,元日\n");
  for (const char* name : {"sjis.csv", "bom.csv"}) {
    SCOPED_TRACE(name);
    const HolidayListResult r = LoadHolidayList(dir / name);
    EXPECT_EQ(r.error, HolidayListError::None);
    EXPECT_EQ(Listed(r), std::vector<std::string>{"2024-01-01 元日"});
  }
  EXPECT_EQ(LoadHolidayList(dir / "missing.csv").error, HolidayListError::Open);
  EXPECT_EQ(LoadHolidayList(dir.path()).error, HolidayListError::Open);
}

TEST(HolidayList, NamesAgree) {
  struct NameCase {
    const char* table;
    const char* list;
    bool agree;
  };
  const NameCase cases[] = {
      {"元日", "元日", true},
      {"元日", "成人の日", false},
      {"振替休日", "休日", true},
      {"国民の休日", "休日", true},
      {"天皇の即位の日", "休日（祝日扱い）", true},
      {"体育の日", "体育の日（スポーツの日）", true},
      {"体育の日", "体育の日 (スポーツの日)", true},
      {"スポーツの日", "体育の日（スポーツの日）", false},
      {"元日", " 元日 ", true},
      {"休日", "（休日）", false},
      {"振替休日", "振替休日", true},
      {"国民の休日", "振替休日", false},
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(NamesAgree(c.table, c.list), c.agree) << c.table << " / " << c.list;
}

TEST(HolidayList, Compare) {
  const HolidayTable table{
      {{"FIX", 1, 1, "元日"}, {"FIX", 11, 3, "文化の日"}, {"FIX", 5, 1, "即位", 2019, 2019}}};
  const HolidayListResult list = ParseHolidayList(
      "h\n2018/1/1,元日\n2018/11/3,文明の日\n2019/1/1,元日\n2019/5/1,休日（祝日扱い）\n"
      "2019/7/1,x\n2019/1/1,dup\n");
  ASSERT_EQ(list.error, HolidayListError::None);
  const HolidayComparison c = CompareWithList(table, list.days);
  EXPECT_EQ(c.firstYear, 2018);
  EXPECT_EQ(c.lastYear, 2019);
  std::vector<std::string> found;
  for (const HolidayDifference& d : c.differences)
    found.push_back(Iso(d.date) + " " + std::to_string(static_cast<int>(d.kind)) + " " +
                    d.tableName + "/" + d.listName);
  // 2018-11-03 is named otherwise, 2019-07-01 is not in the table, 2019-11-03 (a Sunday) and
  // its substitute not in the list.
  EXPECT_EQ(found, (std::vector<std::string>{"2018-11-03 2 文化の日/文明の日", "2019-07-01 0 /x",
                                             "2019-11-03 1 文化の日/", "2019-11-04 1 振替休日/"}));
  EXPECT_TRUE(CompareWithList(table, {}).differences.empty());
}

}  // namespace
}  // namespace morvi
