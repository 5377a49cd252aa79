#include "tests/holidays/law_holidays.h"

#include <cstdio>
#include <vector>

namespace morvi::test {

int WeekdayOf(int y, int m, int d) {
  if (m < 3) {
    m += 12;
    y -= 1;
  }
  const int k = y % 100;
  const int j = y / 100;
  const int h = (d + 13 * (m + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 = Saturday
  return (h + 6) % 7;
}

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

constexpr int kSunday = 0;
constexpr int kMonday = 1;

int NthMondayOf(int y, int m, int n) {
  const int first = 1 + (kMonday - WeekdayOf(y, m, 1) + 7) % 7;
  return first + 7 * (n - 1);
}

// The formula in exact decimal arithmetic: day = floor(a*y - y/4 + b), a and b in 1e-5.
int Equinox(int y, long long a, long long b) {
  return static_cast<int>((a * y - 100000LL * (y / 4) + b) / 100000LL);
}

struct Day {
  CivilDate date;
  int weekday;
  std::string national;  // the national holiday on that day, if any
  std::string holiday;   // what the calendar shows
};

}  // namespace

std::map<CivilDate, std::string> LawHolidays(int first, int last) {
  // A margin of a few days on each side, for rules that look across the year's ends.
  std::vector<Day> days;
  for (int y = first - 1; y <= last + 1; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= DaysIn(y, m); ++d)
        days.push_back({{y, m, d}, WeekdayOf(y, m, d), {}, {}});

  auto index = [&](int y, int m, int d) {
    for (std::size_t i = 0; i < days.size(); ++i)
      if (days[i].date == CivilDate{y, m, d}) return i;
    return days.size();
  };
  auto mark = [&](int y, int m, int d, const char* name) { days[index(y, m, d)].national = name; };

  // Article 2.
  for (int y = first - 1; y <= last + 1; ++y) {
    mark(y, 1, 1, "元日");
    mark(y, 1, NthMondayOf(y, 1, 2), "成人の日");
    mark(y, 2, 11, "建国記念の日");
    mark(y, 2, 23, "天皇誕生日");
    mark(y, 3, Equinox(y, 24242, 3584000), "春分の日");
    mark(y, 4, 29, "昭和の日");
    mark(y, 5, 3, "憲法記念日");
    mark(y, 5, 4, "みどりの日");
    mark(y, 5, 5, "こどもの日");
    mark(y, 7, NthMondayOf(y, 7, 3), "海の日");
    mark(y, 8, 11, "山の日");
    mark(y, 9, NthMondayOf(y, 9, 3), "敬老の日");
    mark(y, 9, Equinox(y, 24204, 3901000), "秋分の日");
    mark(y, 10, NthMondayOf(y, 10, 2), "スポーツの日");
    mark(y, 11, 3, "文化の日");
    mark(y, 11, 23, "勤労感謝の日");
  }
  for (Day& day : days) day.holiday = day.national;

  // Article 3(2): a national holiday on a Sunday makes the nearest later day that is no
  // national holiday a holiday.
  for (std::size_t i = 0; i < days.size(); ++i) {
    if (days[i].national.empty() || days[i].weekday != kSunday) continue;
    std::size_t j = i + 1;
    while (j < days.size() && !days[j].national.empty()) ++j;
    if (j < days.size()) days[j].holiday = "振替休日";
  }
  // Article 3(3): a day that is no national holiday, between two national holidays.
  for (std::size_t i = 1; i + 1 < days.size(); ++i) {
    if (days[i].national.empty() && days[i].holiday.empty() && !days[i - 1].national.empty() &&
        !days[i + 1].national.empty())
      days[i].holiday = "国民の休日";
  }

  std::map<CivilDate, std::string> result;
  for (const Day& day : days)
    if (!day.holiday.empty() && day.date.year >= first && day.date.year <= last)
      result[day.date] = day.holiday;
  return result;
}

std::string IsoDate(const CivilDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

}  // namespace morvi::test
