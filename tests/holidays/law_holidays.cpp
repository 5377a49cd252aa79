#include "tests/holidays/law_holidays.h"

#include <algorithm>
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

// Every day of the years, with a margin of a few days on each side for rules that look across
// the year's ends.
class Days {
 public:
  Days(int first, int last) {
    for (int y = first - 1; y <= last + 1; ++y)
      for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= DaysIn(y, m); ++d)
          days_.push_back({{y, m, d}, WeekdayOf(y, m, d), {}, {}});
    for (std::size_t i = 0; i < days_.size(); ++i) index_[days_[i].date] = i;
  }
  void Mark(int y, int m, int d, const char* name) {
    const auto it = index_.find({y, m, d});
    if (it != index_.end()) days_[it->second].national = name;
  }
  std::vector<Day>& all() { return days_; }

 private:
  std::vector<Day> days_;
  std::map<CivilDate, std::size_t> index_;
};

// Article 2 as amended over the years, January to May.
void MarkWinterAndSpring(Days& days, int y) {
  const bool from1949 = y >= 1949;
  if (from1949) days.Mark(y, 1, 1, "元日");
  if (from1949 && y <= 1999) days.Mark(y, 1, 15, "成人の日");
  if (y >= 2000) days.Mark(y, 1, NthMondayOf(y, 1, 2), "成人の日");
  if (y >= 1967) days.Mark(y, 2, 11, "建国記念の日");  // enacted in 1966
  if (y >= 2020) days.Mark(y, 2, 23, "天皇誕生日");
  if (from1949) days.Mark(y, 3, Equinox(y, 24242, 3584000), "春分の日");
  if (from1949 && y <= 1988) days.Mark(y, 4, 29, "天皇誕生日");
  if (y >= 1989 && y <= 2006) days.Mark(y, 4, 29, "みどりの日");
  if (y >= 2007) days.Mark(y, 4, 29, "昭和の日");
  if (from1949) days.Mark(y, 5, 3, "憲法記念日");
  if (y >= 2007) days.Mark(y, 5, 4, "みどりの日");
  if (from1949) days.Mark(y, 5, 5, "こどもの日");
}

// Article 2 as amended over the years, July to December.
void MarkSummerAndAutumn(Days& days, int y) {
  if (y >= 1996 && y <= 2002) days.Mark(y, 7, 20, "海の日");
  if ((y >= 2003 && y <= 2019) || y >= 2022) days.Mark(y, 7, NthMondayOf(y, 7, 3), "海の日");
  if ((y >= 2016 && y <= 2019) || y >= 2022) days.Mark(y, 8, 11, "山の日");
  if (y >= 1966 && y <= 2002) days.Mark(y, 9, 15, "敬老の日");
  if (y >= 2003) days.Mark(y, 9, NthMondayOf(y, 9, 3), "敬老の日");
  days.Mark(y, 9, Equinox(y, 24204, 3901000), "秋分の日");
  if (y >= 1966 && y <= 1999) days.Mark(y, 10, 10, "体育の日");
  if (y >= 2000 && y <= 2019) days.Mark(y, 10, NthMondayOf(y, 10, 2), "体育の日");
  if (y >= 2022) days.Mark(y, 10, NthMondayOf(y, 10, 2), "スポーツの日");
  days.Mark(y, 11, 3, "文化の日");
  days.Mark(y, 11, 23, "勤労感謝の日");
  if (y >= 1989 && y <= 2018) days.Mark(y, 12, 23, "天皇誕生日");
}

void MarkSpecialLaws(Days& days) {
  // The Olympic years moved three holidays by special law.
  days.Mark(2020, 7, 23, "海の日");
  days.Mark(2020, 7, 24, "スポーツの日");
  days.Mark(2020, 8, 10, "山の日");
  days.Mark(2021, 7, 22, "海の日");
  days.Mark(2021, 7, 23, "スポーツの日");
  days.Mark(2021, 8, 8, "山の日");
  // Days made holidays by their own laws, named as the Cabinet Office lists them. The 2019
  // ones count as national holidays for the substitute and citizens' rules.
  days.Mark(1959, 4, 10, "結婚の儀");
  days.Mark(1989, 2, 24, "大喪の礼");
  days.Mark(1990, 11, 12, "即位礼正殿の儀");
  days.Mark(1993, 6, 9, "結婚の儀");
  days.Mark(2019, 5, 1, "天皇の即位の日");
  days.Mark(2019, 10, 22, "即位礼正殿の儀");
}

// Article 3(2), from 12 April 1973: a national holiday on a Sunday makes the next day a
// holiday; since 2007 the nearest later day that is no national holiday.
void MarkSubstitutes(std::vector<Day>& days) {
  for (std::size_t i = 0; i < days.size(); ++i) {
    const CivilDate& date = days[i].date;
    if (days[i].national.empty() || days[i].weekday != kSunday) continue;
    if (date < CivilDate{1973, 4, 12}) continue;
    std::size_t j = i + 1;
    if (date.year >= 2007)
      while (j < days.size() && !days[j].national.empty()) ++j;
    if (j < days.size() && days[j].national.empty()) days[j].holiday = "振替休日";
  }
}

// Article 3(3), from 27 December 1985: a day between two national holidays; until 2006
// neither a Sunday nor a substitute holiday, since 2007 any day that is no national holiday.
void MarkCitizensHolidays(std::vector<Day>& days) {
  for (std::size_t i = 1; i + 1 < days.size(); ++i) {
    const Day& day = days[i];
    if (day.date < CivilDate{1985, 12, 27} || !day.national.empty()) continue;
    if (days[i - 1].national.empty() || days[i + 1].national.empty()) continue;
    if (day.date.year <= 2006 && (day.weekday == kSunday || !day.holiday.empty())) continue;
    if (day.holiday.empty()) days[i].holiday = "国民の休日";
  }
}

}  // namespace

std::map<CivilDate, std::string> LawHolidays(int first, int last) {
  Days book(first, last);
  // The law took effect on 20 July 1948.
  for (int y = std::max(first - 1, 1948); y <= last + 1; ++y) {
    MarkWinterAndSpring(book, y);
    MarkSummerAndAutumn(book, y);
  }
  MarkSpecialLaws(book);
  std::vector<Day>& days = book.all();
  for (Day& day : days) day.holiday = day.national;
  MarkSubstitutes(days);
  MarkCitizensHolidays(days);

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
