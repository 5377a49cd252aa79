// The shipped holiday file against Japan's public holidays as the law makes them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "holidays/holiday_list.h"
#include "holidays/holiday_rules.h"
#include "holidays/holiday_table.h"
#include "tests/holidays/law_holidays.h"
#include "tests/support/test_support.h"
#include "text/text_encoding.h"

namespace morvi {
namespace {

using namespace std::chrono;
using test::CivilDate;

HolidayTable ShippedTable() {
  HolidayLoadResult loaded = LoadHolidays(test::SourceDataDir() / "morvi.dat");
  EXPECT_EQ(loaded.error, HolidayLoadError::None);
  return loaded.table;
}

std::map<CivilDate, std::string> TableHolidays(const HolidayTable& table, int first, int last) {
  std::map<CivilDate, std::string> found;
  for (sys_days d = sys_days{year{first} / January / 1}; d <= sys_days{year{last} / December / 31};
       d += days{1}) {
    const year_month_day ymd{d};
    std::string name;
    if (IsHoliday(table, ymd, name))
      found[{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
             static_cast<int>(static_cast<unsigned>(ymd.day()))}] = name;
  }
  return found;
}

// From the law's start in 1948: the years 1955 to 2050 are also checked against two
// published lists below; the years before them only against the law.
TEST(ShippedHolidays, EveryPublicHolidayFrom1948To2050AndNothingElse) {
  const std::map<CivilDate, std::string> law = test::LawHolidays(1948, 2050);
  const std::map<CivilDate, std::string> file = TableHolidays(ShippedTable(), 1948, 2050);
  for (const auto& [date, name] : law) {
    auto it = file.find(date);
    if (it == file.end())
      ADD_FAILURE() << test::IsoDate(date) << " " << name << " is missing";
    else
      EXPECT_EQ(it->second, name) << test::IsoDate(date) << ": " << it->second << " for " << name;
  }
  for (const auto& [date, name] : file)
    EXPECT_TRUE(law.count(date)) << test::IsoDate(date) << " " << name << " is no holiday";
}

std::string IsoDate(year_month_day date) {
  return test::IsoDate({static_cast<int>(date.year()), static_cast<int>(unsigned(date.month())),
                        static_cast<int>(unsigned(date.day()))});
}

std::vector<ListedHoliday> PublishedList(const char* file) {
  const HolidayListResult list =
      LoadHolidayList(test::FixturePath(std::string("holidays/data/") + file));
  EXPECT_EQ(list.error, HolidayListError::None) << file << " line " << list.badLine;
  return list.days;
}

std::vector<std::string> Differences(const HolidayComparison& comparison) {
  std::vector<std::string> lines;
  for (const HolidayDifference& d : comparison.differences)
    lines.push_back(IsoDate(d.date) + " " + std::to_string(static_cast<int>(d.kind)) + " " +
                    d.tableName + " / " + d.listName);
  return lines;
}

// scripts/holiday-lists.sh makes both lists from npm packages: holiday_jp.csv from one kept
// from the Cabinet Office's list (1970-2050, its names), japanese_holidays.csv from one that
// computes the days from the law (1955-2050).
TEST(ShippedHolidays, AgreesWithThePublishedLists) {
  const HolidayTable table = ShippedTable();
  const HolidayComparison cabinet = CompareWithList(table, PublishedList("holiday_jp.csv"));
  EXPECT_EQ(cabinet.firstYear, 1970);
  EXPECT_EQ(cabinet.lastYear, 2050);
  EXPECT_EQ(Differences(cabinet), std::vector<std::string>{});

  // It names four single days by their laws' longer titles, where the file keeps the
  // Cabinet Office's names.
  const HolidayComparison computed = CompareWithList(table, PublishedList("japanese_holidays.csv"));
  EXPECT_EQ(computed.firstYear, 1955);
  EXPECT_EQ(computed.lastYear, 2050);
  const std::vector<std::string> longerNames = {
      "1959-04-10 2 結婚の儀 / 皇太子明仁親王の結婚の儀",
      "1989-02-24 2 大喪の礼 / 昭和天皇の大喪の礼",
      "1993-06-09 2 結婚の儀 / 皇太子徳仁親王の結婚の儀",
      "2019-05-01 2 天皇の即位の日 / 即位の日",
  };
  EXPECT_EQ(Differences(computed), longerNames);
}

// The law as tests/holidays/law_holidays.cpp reads it, against the same lists: the three
// sources were written apart from each other.
TEST(ShippedHolidays, LawAgreesWithThePublishedLists) {
  for (const char* file : {"holiday_jp.csv", "japanese_holidays.csv"}) {
    SCOPED_TRACE(file);
    std::map<CivilDate, std::string> listed;
    for (const ListedHoliday& day : PublishedList(file))
      listed[{static_cast<int>(day.date.year()), static_cast<int>(unsigned(day.date.month())),
              static_cast<int>(unsigned(day.date.day()))}] = day.name;
    const int first = listed.begin()->first.year;
    const std::map<CivilDate, std::string> law = test::LawHolidays(first, 2050);
    std::vector<CivilDate> dates, lawDates;
    for (const auto& [date, name] : listed) dates.push_back(date);
    for (const auto& [date, name] : law) lawDates.push_back(date);
    EXPECT_EQ(lawDates, dates);
  }
}

struct KnownYear {
  int year;
  std::vector<std::pair<CivilDate, std::string>> holidays;
};

// As the Cabinet Office announced them, and two later years worked out by hand.
const KnownYear kKnownYears[] = {
    {2024, {{{2024, 1, 1}, "元日"},          {{2024, 1, 8}, "成人の日"},
            {{2024, 2, 11}, "建国記念の日"}, {{2024, 2, 12}, "振替休日"},
            {{2024, 2, 23}, "天皇誕生日"},   {{2024, 3, 20}, "春分の日"},
            {{2024, 4, 29}, "昭和の日"},     {{2024, 5, 3}, "憲法記念日"},
            {{2024, 5, 4}, "みどりの日"},    {{2024, 5, 5}, "こどもの日"},
            {{2024, 5, 6}, "振替休日"},      {{2024, 7, 15}, "海の日"},
            {{2024, 8, 11}, "山の日"},       {{2024, 8, 12}, "振替休日"},
            {{2024, 9, 16}, "敬老の日"},     {{2024, 9, 22}, "秋分の日"},
            {{2024, 9, 23}, "振替休日"},     {{2024, 10, 14}, "スポーツの日"},
            {{2024, 11, 3}, "文化の日"},     {{2024, 11, 4}, "振替休日"},
            {{2024, 11, 23}, "勤労感謝の日"}}},
    {2025,
     {{{2025, 1, 1}, "元日"},
      {{2025, 1, 13}, "成人の日"},
      {{2025, 2, 11}, "建国記念の日"},
      {{2025, 2, 23}, "天皇誕生日"},
      {{2025, 2, 24}, "振替休日"},
      {{2025, 3, 20}, "春分の日"},
      {{2025, 4, 29}, "昭和の日"},
      {{2025, 5, 3}, "憲法記念日"},
      {{2025, 5, 4}, "みどりの日"},
      {{2025, 5, 5}, "こどもの日"},
      {{2025, 5, 6}, "振替休日"},
      {{2025, 7, 21}, "海の日"},
      {{2025, 8, 11}, "山の日"},
      {{2025, 9, 15}, "敬老の日"},
      {{2025, 9, 23}, "秋分の日"},
      {{2025, 10, 13}, "スポーツの日"},
      {{2025, 11, 3}, "文化の日"},
      {{2025, 11, 23}, "勤労感謝の日"},
      {{2025, 11, 24}, "振替休日"}}},
    {2026,
     {{{2026, 1, 1}, "元日"},
      {{2026, 1, 12}, "成人の日"},
      {{2026, 2, 11}, "建国記念の日"},
      {{2026, 2, 23}, "天皇誕生日"},
      {{2026, 3, 20}, "春分の日"},
      {{2026, 4, 29}, "昭和の日"},
      {{2026, 5, 3}, "憲法記念日"},
      {{2026, 5, 4}, "みどりの日"},
      {{2026, 5, 5}, "こどもの日"},
      {{2026, 5, 6}, "振替休日"},
      {{2026, 7, 20}, "海の日"},
      {{2026, 8, 11}, "山の日"},
      {{2026, 9, 21}, "敬老の日"},
      {{2026, 9, 22}, "国民の休日"},
      {{2026, 9, 23}, "秋分の日"},
      {{2026, 10, 12}, "スポーツの日"},
      {{2026, 11, 3}, "文化の日"},
      {{2026, 11, 23}, "勤労感謝の日"}}},
    // 9/20 Respect for the Aged, 9/22 equinox: the 21st lies between.
    {2032,
     {{{2032, 1, 1}, "元日"},
      {{2032, 1, 12}, "成人の日"},
      {{2032, 2, 11}, "建国記念の日"},
      {{2032, 2, 23}, "天皇誕生日"},
      {{2032, 3, 20}, "春分の日"},
      {{2032, 4, 29}, "昭和の日"},
      {{2032, 5, 3}, "憲法記念日"},
      {{2032, 5, 4}, "みどりの日"},
      {{2032, 5, 5}, "こどもの日"},
      {{2032, 7, 19}, "海の日"},
      {{2032, 8, 11}, "山の日"},
      {{2032, 9, 20}, "敬老の日"},
      {{2032, 9, 21}, "国民の休日"},
      {{2032, 9, 22}, "秋分の日"},
      {{2032, 10, 11}, "スポーツの日"},
      {{2032, 11, 3}, "文化の日"},
      {{2032, 11, 23}, "勤労感謝の日"}}},
    // 5/3 Sunday: the substitute falls on 5/6, after みどりの日 and こどもの日.
    {2037,
     {{{2037, 1, 1}, "元日"},
      {{2037, 1, 12}, "成人の日"},
      {{2037, 2, 11}, "建国記念の日"},
      {{2037, 2, 23}, "天皇誕生日"},
      {{2037, 3, 20}, "春分の日"},
      {{2037, 4, 29}, "昭和の日"},
      {{2037, 5, 3}, "憲法記念日"},
      {{2037, 5, 4}, "みどりの日"},
      {{2037, 5, 5}, "こどもの日"},
      {{2037, 5, 6}, "振替休日"},
      {{2037, 7, 20}, "海の日"},
      {{2037, 8, 11}, "山の日"},
      {{2037, 9, 21}, "敬老の日"},
      {{2037, 9, 22}, "国民の休日"},
      {{2037, 9, 23}, "秋分の日"},
      {{2037, 10, 12}, "スポーツの日"},
      {{2037, 11, 3}, "文化の日"},
      {{2037, 11, 23}, "勤労感謝の日"}}},
};

TEST(ShippedHolidays, KnownYears) {
  const HolidayTable table = ShippedTable();
  for (const KnownYear& known : kKnownYears) {
    const std::map<CivilDate, std::string> expected(known.holidays.begin(), known.holidays.end());
    EXPECT_EQ(TableHolidays(table, known.year, known.year), expected) << known.year;
    EXPECT_EQ(test::LawHolidays(known.year, known.year), expected) << known.year;
  }
}

// Bytes as the original program's editors wrote them: Shift_JIS, CR LF after every line.
TEST(ShippedHolidays, FileIsShiftJisWithCrLfLines) {
  const std::string bytes = test::ReadFile(test::SourceDataDir() / "morvi.dat");
  ASSERT_FALSE(bytes.empty());
  EXPECT_FALSE(IsValidUtf8(bytes));
  bool lossless = false;
  Cp932ToUtf8(bytes, &lossless);
  EXPECT_TRUE(lossless);
  ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  std::size_t lines = 0;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    const std::string line = bytes.substr(pos, end - pos);
    EXPECT_FALSE(line.empty()) << "blank line " << lines + 1;
    EXPECT_EQ(line.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << lines + 1;
    pos = end + 2;
    ++lines;
  }
  const std::vector<std::string> kinds = [] {
    std::vector<std::string> k;
    for (const HolidayEntry& e : ShippedTable().Holidays) k.push_back(e.Kind);
    return k;
  }();
  EXPECT_EQ(lines, kinds.size());
  // The lines of the four-field file keep their kinds and places, so that the order that
  // keeps a Monday substitute from renaming a real holiday holds; the lines of earlier law
  // come before the two kinds of today's law, which stay last.
  ASSERT_GE(kinds.size(), 19u);
  const std::vector<std::string> expected = {
      "FIX",    "HAPPY", "FIX",    "FIX",    "SHUNBUN",  "FIX",   "FIX", "FIX", "FIX",
      "HAPPY3", "FIX",   "HAPPY3", "SHUBUN", "KOKUMIN9", "HAPPY", "FIX", "FIX"};
  EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + 17), expected);
  EXPECT_EQ(std::vector<std::string>(kinds.end() - 2, kinds.end()),
            (std::vector<std::string>{"FURIKAE", "KOKUMIN"}));
  for (std::size_t i = 17; i + 2 < kinds.size(); ++i)
    EXPECT_TRUE(kinds[i] == "FIX" || kinds[i] == "HAPPY" || kinds[i] == "HAPPY3" ||
                kinds[i] == "KOKUMIN5")
        << i + 1 << " " << kinds[i];
  const HolidayTable table = ShippedTable();
  EXPECT_EQ(table.Holidays[6].Day, 5);
  EXPECT_EQ(table.Holidays[7].Day, 4);
  EXPECT_EQ(table.Holidays[8].Day, 3);
}

// The holiday file as shipped before year ranges, read by today's rules: every holiday of
// the years listed is the same, name for name, as the four-field rules gave them
// (four_field_holidays.txt was written by the program before the ranges came in).
TEST(ShippedHolidays, FourFieldFileGivesWhatItAlwaysGave) {
  const HolidayLoadResult loaded =
      LoadHolidays(test::FixturePath("holidays/data/four_field_morvi.dat"));
  ASSERT_EQ(loaded.error, HolidayLoadError::None);
  ASSERT_EQ(loaded.table.Holidays.size(), 19u);
  std::string expected = test::ReadFile(test::FixturePath("holidays/data/four_field_holidays.txt"));
  std::string got;
  std::vector<int> years = {1899, 1900, 1901, 2098, 2099, 2100, 2101};
  for (int y = 1955; y <= 2050; ++y) years.push_back(y);
  std::sort(years.begin(), years.end());
  for (int y : years)
    for (const auto& [date, name] : TableHolidays(loaded.table, y, y))
      got += test::IsoDate(date) + "\t" + name + "\n";
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace morvi
