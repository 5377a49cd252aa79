#pragma once
// A published list of holidays, as the Cabinet Office gives it ("syukujitsu.csv": a header
// line, then one "YYYY/M/D,name" line per day, Shift_JIS or UTF-8), and where the holiday
// table differs from it.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "holidays/holiday_table.h"

namespace morvi {

struct ListedHoliday {
  std::chrono::year_month_day date;
  std::string name;  // UTF-8, blanks and quotes around it taken off
};

enum class HolidayListError {
  None,
  Open,     // missing, unreadable or not a regular file
  BadLine,  // a line past the header that is not a date and a name
  Empty,    // no dated line at all
};

struct HolidayListResult {
  std::vector<ListedHoliday> days;  // in the order of the file
  HolidayListError error = HolidayListError::None;
  std::size_t badLine = 0;  // 1-based
  std::string badText;      // that line, UTF-8
};

// Lines end at CR, CR LF or LF; blank lines are skipped, and so is a first line that is not
// a dated line (the header). A dated line is a date (year/month/day or year-month-day, years
// 1 to 9999), a comma and a name; fields after the second are ignored.
HolidayListResult ParseHolidayList(std::string_view utf8);
HolidayListResult LoadHolidayList(const std::filesystem::path& file);

// Whether a name in the table agrees with the list's. The list adds notes in brackets
// ("休日（祝日扱い）", "体育の日（スポーツの日）"), which are left out; and it names every
// substitute and citizens' holiday, and the days only treated as holidays, just "休日"
// (a day off), which agrees with any name.
bool NamesAgree(std::string_view tableName, std::string_view listName);

enum class HolidayDifferenceKind { Missing, Extra, WrongName };

struct HolidayDifference {
  std::chrono::year_month_day date;
  HolidayDifferenceKind kind;
  std::string tableName;  // empty for Missing
  std::string listName;   // empty for Extra
};

struct HolidayComparison {
  int firstYear = 0;
  int lastYear = 0;
  std::vector<HolidayDifference> differences;  // in date order
};

// Every day of the whole years from the list's first to its last: a listed day that the
// table has not, a table holiday that the list has not, and a day whose names disagree. A
// date listed twice counts with its first name.
HolidayComparison CompareWithList(const HolidayTable& table,
                                  const std::vector<ListedHoliday>& list);

}  // namespace morvi
