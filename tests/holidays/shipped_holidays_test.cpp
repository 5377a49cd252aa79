// The shipped holiday file against Japan's public holidays as the law makes them.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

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

TEST(ShippedHolidays, EveryPublicHolidayFrom2022To2050AndNothingElse) {
  const std::map<CivilDate, std::string> law = test::LawHolidays(2022, 2050);
  const std::map<CivilDate, std::string> file = TableHolidays(ShippedTable(), 2022, 2050);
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
  // The order that keeps a Monday substitute from renaming a real holiday, and the two
  // kinds of today's law last.
  const std::vector<std::string> expected = {
      "FIX", "HAPPY",  "FIX",    "FIX",      "SHUNBUN", "FIX", "FIX", "FIX",     "FIX",    "HAPPY3",
      "FIX", "HAPPY3", "SHUBUN", "KOKUMIN9", "HAPPY",   "FIX", "FIX", "FURIKAE", "KOKUMIN"};
  EXPECT_EQ(kinds, expected);
  const HolidayTable table = ShippedTable();
  EXPECT_EQ(table.Holidays[6].Day, 5);
  EXPECT_EQ(table.Holidays[7].Day, 4);
  EXPECT_EQ(table.Holidays[8].Day, 3);
}

}  // namespace
}  // namespace morvi
