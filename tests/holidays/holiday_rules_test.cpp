// The holiday rules: the day functions, the seven kinds, FURIKAE and KOKUMIN.

#include "holidays/holiday_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/holidays/law_holidays.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using namespace std::chrono;
using Entries = std::vector<HolidayEntry>;

year_month_day Date(int y, unsigned m, unsigned d) { return year{y} / month{m} / day{d}; }

HolidayTable Table(Entries entries) { return HolidayTable{std::move(entries)}; }

// The name IsHoliday gives, or nullopt when the date is no holiday.
std::optional<std::string> HolidayName(const HolidayTable& table, year_month_day date) {
  std::string name = "untouched";
  if (IsHoliday(table, date, name)) return name;
  EXPECT_EQ(name, "untouched") << "name changed for a day that is no holiday";
  return std::nullopt;
}

std::string Iso(year_month_day ymd) {
  return test::IsoDate({static_cast<int>(ymd.year()),
                        static_cast<int>(static_cast<unsigned>(ymd.month())),
                        static_cast<int>(static_cast<unsigned>(ymd.day()))});
}

// Every holiday of the years as "YYYY-MM-DD name".
std::vector<std::string> HolidaysOf(const HolidayTable& table, int first, int last) {
  std::vector<std::string> found;
  for (sys_days d = sys_days{year{first} / January / 1}; d <= sys_days{year{last} / December / 31};
       d += days{1}) {
    const year_month_day ymd{d};
    if (std::optional<std::string> name = HolidayName(table, ymd))
      found.push_back(Iso(ymd) + " " + *name);
  }
  return found;
}

const HolidayEntry kNewYear{"FIX", 1, 1, "元日"};
const HolidayEntry kConstitution{"FIX", 5, 3, "憲法記念日"};
const HolidayEntry kGreenery{"FIX", 5, 4, "みどりの日"};
const HolidayEntry kChildren{"FIX", 5, 5, "こどもの日"};
const HolidayEntry kCitizensMay{"KOKUMIN5", 5, 0, "国民の休日"};
const HolidayEntry kVernal{"SHUNBUN", 3, 0, "春分の日"};
const HolidayEntry kAutumnal{"SHUBUN", 9, 0, "秋分の日"};
const HolidayEntry kAged{"HAPPY3", 9, 0, "敬老の日"};
const HolidayEntry kCitizensSep{"KOKUMIN9", 9, 0, "国民の休日"};
const HolidayEntry kFurikae{"FURIKAE", 0, 0, "furikae"};
const HolidayEntry kKokumin{"KOKUMIN", 0, 0, "kokumin"};

TEST(HolidayRules, EquinoxWorkedExamples) {
  EXPECT_EQ(VernalEquinoxDay(2006), 21);
  EXPECT_EQ(AutumnalEquinoxDay(2006), 23);
  EXPECT_EQ(VernalEquinoxDay(2024), 20);
  EXPECT_EQ(AutumnalEquinoxDay(2024), 22);
  EXPECT_EQ(VernalEquinoxDay(1900), 21);
  EXPECT_EQ(AutumnalEquinoxDay(2099), 23);
  for (std::int32_t y : {std::numeric_limits<std::int32_t>::min(), -2006, 0, 1899, 2100,
                         std::numeric_limits<std::int32_t>::max()}) {
    EXPECT_EQ(VernalEquinoxDay(y), 0) << y;
    EXPECT_EQ(AutumnalEquinoxDay(y), 0) << y;
  }
}

// The formula in exact decimal arithmetic; 1917's autumn value 24.00068 lies close to a whole day.
TEST(HolidayRules, EquinoxMatchesExactArithmeticEveryYear) {
  for (int y = 1900; y <= 2099; ++y) {
    const long long base = -100000LL * (y / 4);
    EXPECT_EQ(VernalEquinoxDay(y), (24242LL * y + base + 3584000) / 100000) << y;
    EXPECT_EQ(AutumnalEquinoxDay(y), (24204LL * y + base + 3901000) / 100000) << y;
  }
  EXPECT_EQ(AutumnalEquinoxDay(1917), 24);
}

TEST(HolidayRules, MondaysOfTheMonth) {
  EXPECT_EQ(SecondMonday(2006, 1), 9);
  EXPECT_EQ(ThirdMonday(2006, 9), 18);
  EXPECT_EQ(ThirdMonday(2009, 9), 21);
  for (int y = 1582; y <= 2500; ++y) {
    for (int m = 1; m <= 12; ++m) {
      const std::int32_t second = SecondMonday(y, m);
      const std::int32_t third = ThirdMonday(y, m);
      ASSERT_GE(second, 8);
      ASSERT_LE(second, 14);
      ASSERT_EQ(third, second + 7);
      ASSERT_EQ(test::WeekdayOf(y, m, second), 1) << y << "-" << m;
    }
  }
}

TEST(HolidayRules, MondaysOfAnyYearAndBadMonths) {
  for (std::int32_t y : {std::numeric_limits<std::int32_t>::min(), -40000, -1, 0, 40000,
                         std::numeric_limits<std::int32_t>::max() - 400}) {
    for (std::int32_t m = 1; m <= 12; ++m) {
      EXPECT_EQ(SecondMonday(y, m), SecondMonday(y + 400, m)) << y;
      EXPECT_GE(SecondMonday(y, m), 8) << y;
      EXPECT_LE(ThirdMonday(y, m), 21) << y;
    }
  }
  for (std::int32_t m : {0, 13, -1, std::numeric_limits<std::int32_t>::max()}) {
    EXPECT_EQ(SecondMonday(2026, m), 0);
    EXPECT_EQ(ThirdMonday(2026, m), 0);
  }
}

struct DateCase {
  const char* what;
  Entries entries;
  year_month_day date;
  const char* name;  // nullptr: no holiday
};

void ExpectNames(std::span<const DateCase> cases) {
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::string> name = HolidayName(Table(c.entries), c.date);
    EXPECT_EQ(name, c.name ? std::optional<std::string>(c.name) : std::nullopt);
  }
}

const DateCase kDateCases[] = {
    {"FIX own day", {kNewYear}, Date(2006, 1, 1), "元日"},
    {"FIX on Sunday gives Monday", {kNewYear}, Date(2006, 1, 2), "振替休日"},
    {"substitute only the day after", {kNewYear}, Date(2006, 1, 3), nullptr},
    {"KOKUMIN9 when the third Monday is the 21st", {kCitizensSep}, Date(2009, 9, 22), "国民の休日"},
    {"SHUBUN on Sunday", {kAutumnal}, Date(2007, 9, 24), "振替休日"},
    {"SHUBUN own day", {kAutumnal}, Date(2007, 9, 23), "秋分の日"},
    {"SHUNBUN on Sunday", {kVernal}, Date(2027, 3, 22), "振替休日"},
    {"SHUNBUN on Saturday", {kVernal}, Date(2021, 3, 22), nullptr},
    {"SHUBUN on Saturday", {kAutumnal}, Date(2023, 9, 25), nullptr},
    {"FIX on Saturday", {kConstitution}, Date(2025, 5, 5), nullptr},
    {"FIX on Saturday, Sunday after", {kConstitution}, Date(2025, 5, 4), nullptr},
    {"FIX substitute before KOKUMIN5", {kConstitution, kCitizensMay}, Date(2009, 5, 4), "振替休日"},
    {"KOKUMIN5 before FIX substitute",
     {kCitizensMay, kConstitution},
     Date(2009, 5, 4),
     "国民の休日"},
    {"own day of the first entry", {kGreenery, kConstitution}, Date(2009, 5, 4), "みどりの日"},
    {"substitute of the first entry", {kConstitution, kGreenery}, Date(2009, 5, 4), "振替休日"},
    {"last day of the month on Sunday", {{"FIX", 8, 31, "x"}}, Date(2025, 9, 1), nullptr},
    {"last day of the month itself", {{"FIX", 8, 31, "x"}}, Date(2025, 8, 31), "x"},
    {"KOKUMIN5 on Sunday", {kCitizensMay}, Date(2025, 5, 5), nullptr},
    {"month must match", {{"FIX", 2, 11, "x"}}, Date(2026, 3, 11), nullptr},
    {"kind word in small letters", {{"fix", 1, 1, "x"}}, Date(2026, 1, 1), nullptr},
    {"kind word with a blank", {{"FIX ", 1, 1, "x"}}, Date(2026, 1, 1), nullptr},
    {"unknown kinds match nothing",
     {{"XMAS", 12, 25, "x"}, {"", 12, 25, "y"}},
     Date(2026, 12, 25),
     nullptr},
    {"unknown kind before a real one", {{"fix", 1, 1, "x"}, kNewYear}, Date(2026, 1, 1), "元日"},
    {"FIX day 0 makes no first-of-month substitute",
     {{"FIX", 6, 0, "x"}},
     Date(2026, 6, 1),
     nullptr},
    {"no equinox in 2100, no substitute on 1 March", {kVernal}, Date(2100, 3, 1), nullptr},
    {"no equinox in 1890, no substitute on 1 September", {kAutumnal}, Date(1890, 9, 1), nullptr},
    {"FIX in 2100", {kNewYear}, Date(2100, 1, 1), "元日"},
    {"HAPPY3 in 1899", {kAged}, Date(1899, 9, 18), "敬老の日"},
    {"huge day and month",
     {{"FIX", std::numeric_limits<std::int32_t>::min(), 1, "x"},
      {"FIX", 1, std::numeric_limits<std::int32_t>::max(), "y"}},
     Date(2023, 1, 2),
     nullptr},
    {"30 February", {{"FIX", 2, 30, "x"}, {"FIX", 3, 2, "y"}}, Date(2026, 2, 30), nullptr},
    {"month 13", {{"FIX", 13, 1, "x"}}, year_month_day{year{2026}, month{13}, day{1}}, nullptr},
    {"day 0", {{"FIX", 1, 0, "x"}}, year_month_day{year{2026}, month{1}, day{0}}, nullptr},
    {"year before chrono's first",
     {kNewYear},
     year_month_day{year{-32768}, January, day{1}},
     nullptr},
    {"first year chrono holds", {kNewYear, kFurikae, kKokumin}, Date(-32767, 1, 1), "元日"},
    {"last year chrono holds",
     {{"FIX", 12, 31, "x"}, kFurikae, kKokumin},
     Date(32767, 12, 31),
     "x"},
};

TEST(HolidayRules, Dates) { ExpectNames(kDateCases); }

TEST(HolidayRules, EmptyTableHasNoHoliday) {
  EXPECT_TRUE(HolidaysOf(HolidayTable{}, 2020, 2030).empty());
}

TEST(HolidayRules, KokuminNineOnlyWhenTheThirdMondayIsThe21st) {
  EXPECT_TRUE(HolidaysOf(Table({kCitizensSep}), 2006, 2006).empty());
  EXPECT_EQ(HolidaysOf(Table({kCitizensSep}), 2009, 2009),
            std::vector<std::string>{"2009-09-22 国民の休日"});
}

// HAPPY, HAPPY3, KOKUMIN5 and KOKUMIN9 give their own day in every year and nothing else.
TEST(HolidayRules, KindsWithoutSubstitute) {
  for (const HolidayEntry& entry :
       {HolidayEntry{"HAPPY", 1, 0, "h"}, HolidayEntry{"HAPPY3", 7, 0, "h"}, kCitizensMay,
        kCitizensSep}) {
    SCOPED_TRACE(entry.Kind);
    for (int y = 1990; y <= 2040; ++y) {
      const std::vector<std::string> found = HolidaysOf(Table({entry}), y, y);
      ASSERT_LE(found.size(), 1u) << y;
      for (const std::string& holiday : found) EXPECT_EQ(holiday.substr(11), entry.Name) << y;
      if (entry.Kind != "KOKUMIN9") {
        EXPECT_EQ(found.size(), 1u) << y;
      }
    }
  }
  for (int y = 1990; y <= 2040; ++y)
    EXPECT_EQ(HolidayName(Table({kCitizensMay}), Date(y, 5, 4)), "国民の休日") << y;
}

TEST(HolidayRules, NoEquinoxHolidaysOutside1900To2099) {
  for (int y : {1850, 1899, 2100, 2150}) {
    EXPECT_TRUE(HolidaysOf(Table({kVernal, kAutumnal}), y, y).empty()) << y;
    EXPECT_EQ(HolidayName(Table({kNewYear, kAged}), Date(y, 1, 1)), "元日") << y;
    EXPECT_EQ(HolidayName(Table({kNewYear, kAged}), Date(y, 9, unsigned(ThirdMonday(y, 9)))),
              "敬老の日")
        << y;
  }
}

// FURIKAE alone, and with the seven kinds: the substitute of today's law.
const DateCase kFurikaeCases[] = {
    {"alone it has no holidays to follow", {kFurikae}, Date(2026, 5, 6), nullptr},
    {"after a Sunday run of three days",
     {kChildren, kGreenery, kConstitution, kFurikae},
     Date(2026, 5, 6),
     "furikae"},
    {"not on the run's own days",
     {kFurikae, kChildren, kGreenery, kConstitution},
     Date(2026, 5, 5),
     "こどもの日"},
    {"run without a Sunday",
     {kChildren, kGreenery, kConstitution, kFurikae},
     Date(2027, 5, 6),
     nullptr},
    {"Sunday in the middle of the run",
     {kChildren, kGreenery, kConstitution, kFurikae},
     Date(2025, 5, 6),
     "furikae"},
    {"a FIX substitute first keeps its own name",
     {kNewYear, kFurikae},
     Date(2006, 1, 2),
     "振替休日"},
    {"first in the table wins the Monday", {kFurikae, kNewYear}, Date(2006, 1, 2), "furikae"},
    {"into the next month", {{"FIX", 8, 31, "x"}, kFurikae}, Date(2025, 9, 1), "furikae"},
    {"across the year", {{"FIX", 12, 31, "x"}, kNewYear, kFurikae}, Date(2024, 1, 2), "furikae"},
    {"across the year, own day",
     {{"FIX", 12, 31, "x"}, kNewYear, kFurikae},
     Date(2024, 1, 1),
     "元日"},
    {"a KOKUMIN5 day does not carry the run",
     {kConstitution, kCitizensMay, kFurikae},
     Date(2009, 5, 5),
     nullptr},
    {"a KOKUMIN5 day is no law holiday",
     {kFurikae, kConstitution, kCitizensMay},
     Date(2009, 5, 4),
     "furikae"},
    {"a Saturday holiday gives nothing", {kConstitution, kFurikae}, Date(2025, 5, 5), nullptr},
    {"a Saturday holiday gives nothing on Sunday",
     {kConstitution, kFurikae},
     Date(2025, 5, 4),
     nullptr},
    {"SHUNBUN on Sunday", {kVernal, kFurikae}, Date(2027, 3, 22), "振替休日"},
    {"HAPPY days count in the run",
     {{"FIX", 1, 11, "x"}, {"HAPPY", 1, 0, "h"}, kFurikae},
     Date(2026, 1, 13),
     "furikae"},
    {"no equinox in 2100", {kFurikae, kVernal}, Date(2100, 3, 22), nullptr},
};

TEST(HolidayRules, Furikae) { ExpectNames(kFurikaeCases); }

// Runs of every start and length: the day after is FURIKAE exactly when the run holds a
// Sunday, however long the run.
TEST(HolidayRules, FurikaeAfterRuns) {
  for (int first = 1; first <= 7; ++first) {
    for (int length = 1; length <= 16; ++length) {
      Entries entries;
      // FURIKAE first, before the FIX substitute of a Sunday in the run.
      entries.push_back(kFurikae);
      for (int d = first; d < first + length; ++d) entries.push_back({"FIX", 6, d, "x"});
      const HolidayTable table = Table(entries);
      // June 2026 starts on a Monday: its Sundays are the 7th, 14th and 21st.
      const int last = first + length - 1;
      const bool sunday = (first <= 7 && last >= 7) || (first <= 14 && last >= 14);
      const auto after = unsigned(last + 1);
      SCOPED_TRACE(testing::Message() << "June " << first << " to " << last);
      EXPECT_EQ(HolidayName(table, Date(2026, 6, after)),
                sunday ? std::optional<std::string>("furikae") : std::nullopt);
      EXPECT_EQ(HolidayName(table, Date(2026, 6, after + 1)), std::nullopt);
    }
  }
}

const DateCase kKokuminCases[] = {
    {"alone it has no neighbours", {kKokumin}, Date(2032, 9, 21), nullptr},
    {"between 敬老の日 and 秋分の日", {kAged, kAutumnal, kKokumin}, Date(2032, 9, 21), "kokumin"},
    {"KOKUMIN9 first", {kAged, kAutumnal, kCitizensSep, kKokumin}, Date(2026, 9, 22), "国民の休日"},
    {"not on a law holiday",
     {kKokumin, kAged, kAutumnal, {"FIX", 9, 21, "x"}},
     Date(2032, 9, 21),
     "x"},
    {"across the month",
     {{"FIX", 4, 30, "a"}, {"FIX", 5, 2, "b"}, kKokumin},
     Date(2026, 5, 1),
     "kokumin"},
    {"across the year",
     {{"FIX", 12, 31, "a"}, {"FIX", 1, 2, "b"}, kKokumin},
     Date(2027, 1, 1),
     "kokumin"},
    {"a substitute is no neighbour",
     {{"FIX", 1, 1, "a"}, {"FIX", 1, 4, "b"}, kKokumin},
     Date(2023, 1, 3),
     nullptr},
    {"a KOKUMIN5 day is no neighbour",
     {kCitizensMay, {"FIX", 5, 6, "b"}, kKokumin},
     Date(2026, 5, 5),
     nullptr},
    {"only one neighbour", {kConstitution, kKokumin}, Date(2027, 5, 4), nullptr},
    {"between two", {kConstitution, kChildren, kKokumin}, Date(2027, 5, 4), "kokumin"},
    {"KOKUMIN before FURIKAE",
     {kConstitution, kChildren, {"FIX", 5, 2, "c"}, kKokumin, kFurikae},
     Date(2027, 5, 4),
     "kokumin"},
};

TEST(HolidayRules, Kokumin) { ExpectNames(kKokuminCases); }

// The seven kinds give the same days whatever else the table holds, when the extra kinds
// stand after them.
TEST(HolidayRules, ExtraKindsAddDaysButChangeNoneOfTheSeven) {
  const Entries seven = {kNewYear,
                         {"HAPPY", 1, 0, "成人の日"},
                         {"FIX", 2, 11, "建国記念の日"},
                         kVernal,
                         {"FIX", 4, 29, "昭和の日"},
                         kChildren,
                         kGreenery,
                         kConstitution,
                         kCitizensMay,
                         kAged,
                         kAutumnal,
                         kCitizensSep,
                         {"FIX", 11, 3, "文化の日"}};
  Entries extended = {{"fix", 1, 2, "x"}, {"FURIKAE ", 0, 0, "x"}, {"kokumin", 0, 0, "x"}};
  extended.insert(extended.end(), seven.begin(), seven.end());
  extended.push_back(kFurikae);
  extended.push_back(kKokumin);
  const HolidayTable base = Table(seven);
  const HolidayTable more = Table(extended);
  for (sys_days d = sys_days{2000y / January / 1}; d <= sys_days{2060y / December / 31};
       d += days{1}) {
    const std::optional<std::string> before = HolidayName(base, year_month_day{d});
    const std::optional<std::string> after = HolidayName(more, year_month_day{d});
    if (before) {
      ASSERT_EQ(after, before) << Iso(year_month_day{d});
    } else if (after) {
      ASSERT_TRUE(*after == "furikae" || *after == "kokumin") << Iso(year_month_day{d});
    }
  }
}

// IsHoliday runs for every drawn day; FURIKAE and KOKUMIN look at their neighbours once per
// call, however many such entries the table holds.
TEST(HolidayRules, ManyExtraEntriesStayCheap) {
  Entries entries;
  while (entries.size() < kMaxHolidayEntries - 2) {
    entries.push_back(kFurikae);
    entries.push_back(kKokumin);
  }
  entries.push_back(kConstitution);
  entries.push_back(kChildren);
  const HolidayTable table = Table(entries);
  const auto start = steady_clock::now();
  for (unsigned d = 1; d <= 31; ++d) HolidayName(table, Date(2027, 5, d));
  EXPECT_EQ(HolidayName(table, Date(2026, 5, 4)), "furikae");
  EXPECT_EQ(HolidayName(table, Date(2027, 5, 4)), "kokumin");
  // Well under a second even under the sanitizers; one look-back per entry would take hours.
  EXPECT_LT(steady_clock::now() - start, test::kHangDeadline);
}

HolidayEntry Years(HolidayEntry entry, std::int32_t first, std::int32_t last) {
  entry.FirstYear = first;
  entry.LastYear = last;
  return entry;
}

constexpr std::int32_t kOpen = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kOpenEnd = std::numeric_limits<std::int32_t>::max();

// 1 January 2023 and 2017 are Sundays; 5 May 2024 too.
const DateCase kYearRangeCases[] = {
    {"inside the range", {Years(kNewYear, 1949, 2030)}, Date(2026, 1, 1), "元日"},
    {"on the first year", {Years(kNewYear, 2026, 2030)}, Date(2026, 1, 1), "元日"},
    {"on the last year", {Years(kNewYear, 1949, 2026)}, Date(2026, 1, 1), "元日"},
    {"before the first year", {Years(kNewYear, 2027, kOpenEnd)}, Date(2026, 1, 1), nullptr},
    {"after the last year", {Years(kNewYear, kOpen, 2025)}, Date(2026, 1, 1), nullptr},
    {"first after last holds never", {Years(kNewYear, 2027, 2025)}, Date(2026, 1, 1), nullptr},
    {"one-off day", {Years({"FIX", 5, 1, "即位"}, 2019, 2019)}, Date(2019, 5, 1), "即位"},
    {"one-off day, a year later",
     {Years({"FIX", 5, 1, "即位"}, 2019, 2019)},
     Date(2020, 5, 1),
     nullptr},
    {"the substitute holds with its holiday",
     {Years(kNewYear, 2023, 2023)},
     Date(2023, 1, 2),
     "振替休日"},
    {"and not outside it", {Years(kNewYear, 2024, kOpenEnd)}, Date(2023, 1, 2), nullptr},
    {"the next line decides outside the range",
     {Years({"FIX", 4, 29, "天皇誕生日"}, 1949, 1988), {"FIX", 4, 29, "昭和の日"}},
     Date(2026, 4, 29),
     "昭和の日"},
    {"HAPPY", {Years({"HAPPY", 10, 0, "体育の日"}, 2000, 2019)}, Date(2019, 10, 14), "体育の日"},
    {"HAPPY after its range",
     {Years({"HAPPY", 10, 0, "体育の日"}, 2000, 2019)},
     Date(2020, 10, 12),
     nullptr},
    {"SHUBUN", {Years(kAutumnal, 1948, kOpenEnd)}, Date(1948, 9, 23), "秋分の日"},
    {"KOKUMIN5", {Years(kCitizensMay, 1988, 1991)}, Date(1992, 5, 4), nullptr},
    {"KOKUMIN9 only in its years",
     {kAged, kAutumnal, Years(kCitizensSep, 2003, 2006)},
     Date(2009, 9, 22),
     nullptr},
    {"FURIKAE in its years",
     {kChildren, Years(kFurikae, 2007, kOpenEnd)},
     Date(2024, 5, 6),
     "振替休日"},
    {"KOKUMIN in its years",
     {kConstitution, kChildren, Years(kKokumin, 2007, kOpenEnd)},
     Date(2027, 5, 4),
     "kokumin"},
    {"KOKUMIN before its years",
     {kConstitution, kChildren, Years(kKokumin, 2007, kOpenEnd)},
     Date(2006, 5, 4),
     nullptr},
    // 5 May 2024 is a Sunday; FURIKAE, first here, would find the day after the run.
    {"FURIKAE counts only the holidays that hold",
     {Years(kFurikae, 2007, kOpenEnd), Years(kChildren, 2025, kOpenEnd)},
     Date(2024, 5, 6),
     nullptr},
    {"KOKUMIN counts only the holidays that hold",
     {Years(kKokumin, 2007, kOpenEnd), kConstitution, Years(kChildren, 2028, kOpenEnd)},
     Date(2027, 5, 4),
     nullptr},
};

TEST(HolidayRules, YearRanges) { ExpectNames(kYearRangeCases); }

// The Monday substitute of FIX, SHUNBUN and SHUBUN entries came into the law in 1973: a
// table with FURIKAE entries gives it only in their years. 1 January 1967 and 1978 are
// Sundays, and so are 21 March 1982 (SHUNBUN) and 23 September 1984 (SHUBUN).
TEST(HolidayRules, MondaySubstitutesOnlyInTheYearsOfFurikae) {
  const HolidayEntry furikaeFrom1974 = Years({"FURIKAE", 0, 0, "振替休日"}, 1974, kOpenEnd);
  const DateCase cases[] = {
      {"no FURIKAE entry: every year", {kNewYear}, Date(1967, 1, 2), "振替休日"},
      {"an open FURIKAE entry: every year", {kNewYear, kFurikae}, Date(1967, 1, 2), "振替休日"},
      {"before FURIKAE's years", {kNewYear, furikaeFrom1974}, Date(1967, 1, 2), nullptr},
      {"in FURIKAE's years", {kNewYear, furikaeFrom1974}, Date(1978, 1, 2), "振替休日"},
      {"the entry's own name wins in FURIKAE's years",
       {kNewYear, Years({"FURIKAE", 0, 0, "furikae"}, 1974, kOpenEnd)},
       Date(1978, 1, 2),
       "振替休日"},
      {"SHUNBUN", {kVernal, Years(kFurikae, 1984, 1990)}, Date(1982, 3, 22), nullptr},
      {"SHUBUN", {kAutumnal, Years(kFurikae, 1984, 1990)}, Date(1984, 9, 24), "振替休日"},
      {"any one FURIKAE entry's years",
       {kNewYear, Years(kFurikae, 1950, 1960), Years(kFurikae, 1975, 1980)},
       Date(1978, 1, 2),
       "振替休日"},
      {"between FURIKAE entries' years",
       {kNewYear, Years(kFurikae, 1950, 1960), Years(kFurikae, 1975, 1977)},
       Date(1978, 1, 2),
       nullptr},
      // A broken line's entry holds in no year; it must not take every substitute away.
      {"a FURIKAE entry that holds in no year",
       {kNewYear, Years(kFurikae, kEveryYearAfter, kEveryYearBefore)},
       Date(1978, 1, 2),
       "振替休日"},
  };
  ExpectNames(cases);
}

}  // namespace
}  // namespace morvi
