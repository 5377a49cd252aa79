#pragma once
// Whether a date is a holiday, decided by the rules of the holiday table.

#include <chrono>
#include <cstdint>
#include <string>

#include "holidays/holiday_table.h"

namespace morvi {

inline constexpr const char* kSubstituteHolidayName = "振替休日";

// True when `date` is a holiday by the first matching entry; `name` is set only then.
bool IsHoliday(const HolidayTable& table, std::chrono::year_month_day date, std::string& name);

std::int32_t SecondMonday(std::int32_t year, std::int32_t month);  // 8..14
std::int32_t ThirdMonday(std::int32_t year, std::int32_t month);   // 15..21
std::int32_t VernalEquinoxDay(std::int32_t year);    // day in March, 0 outside 1900..2099
std::int32_t AutumnalEquinoxDay(std::int32_t year);  // day in September, 0 outside 1900..2099

}  // namespace morvi
