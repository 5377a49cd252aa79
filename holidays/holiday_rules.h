#pragma once
// Whether a date is a holiday, decided by the rules of the holiday table.

#include <chrono>
#include <cstdint>
#include <string>

#include "holidays/holiday_table.h"

namespace morvi {

inline constexpr const char* kSubstituteHolidayName = "振替休日";

// Kind words beyond the seven, for the law's substitute and citizens' holidays as they stand
// since 2007 (Month and Day unused); FURIKAE gives the days of the 1973 rule too, which never
// met two holidays in a row. Their days are counted from the own days of FIX, HAPPY, HAPPY3,
// SHUNBUN and SHUBUN entries only (those that hold in the year of each day counted):
// - FURIKAE: a day that is no such own day and directly follows an unbroken run of such
//   own days holding a Sunday (6 May 2026 after Sunday 3 May to 5 May).
// - KOKUMIN: a day that is no such own day, between two such own days (21 September 2032).
inline constexpr const char* kFurikaeKind = "FURIKAE";
inline constexpr const char* kKokuminKind = "KOKUMIN";

// True when `date` is a holiday by the first matching entry, in table order, each entry's own
// day tested before its substitute day; `name` is set only then, to the entry's Name or to
// kSubstituteHolidayName. Only entries that hold in the date's year take part, in every kind.
// The Monday substitutes of FIX, SHUNBUN and SHUBUN come only in years in which one of the
// table's FURIKAE entries holds, when it has any. Entries of unknown kinds match nothing; a
// date that is not ok() is no holiday.
bool IsHoliday(const HolidayTable& table, std::chrono::year_month_day date, std::string& name);

// Any year (weekdays repeat every 400 years); 0 for a month outside 1..12.
std::int32_t SecondMonday(std::int32_t year, std::int32_t month);  // 8..14
std::int32_t ThirdMonday(std::int32_t year, std::int32_t month);   // 15..21
std::int32_t VernalEquinoxDay(std::int32_t year);    // day in March, 0 outside 1900..2099
std::int32_t AutumnalEquinoxDay(std::int32_t year);  // day in September, 0 outside 1900..2099

}  // namespace morvi
