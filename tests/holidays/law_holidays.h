#pragma once
// Japan's public holidays worked out from the law itself (the Act on National Holidays of
// 1948 with its amendments, and the special laws for single days), written apart from the
// holiday rules so that the shipped holiday file can be checked against it. Equinox days
// follow the formula the file's kinds use.

#include <map>
#include <string>
#include <tuple>

namespace morvi::test {

struct CivilDate {
  int year;
  int month;
  int day;
  auto operator<=>(const CivilDate&) const = default;
};

// Every holiday of the years first..last, with its name: the national holidays, the
// substitute holidays (振替休日) and the citizens' holidays (国民の休日).
std::map<CivilDate, std::string> LawHolidays(int first, int last);

// 0 = Sunday .. 6 = Saturday, by Zeller's congruence (years from 1 on).
int WeekdayOf(int year, int month, int day);

// "YYYY-MM-DD".
std::string IsoDate(const CivilDate& date);

}  // namespace morvi::test
