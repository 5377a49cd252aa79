// Holiday file loader, then every day of a few years through IsHoliday; the same bytes as a
// published holiday list, compared with that table.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "holidays/holiday_list.h"
#include "holidays/holiday_rules.h"
#include "holidays/holiday_table.h"
#include "text/text_encoding.h"

using namespace morvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = fuzz::WriteInput("morvi.dat", data, size);
  HolidayLoadResult loaded = LoadHolidays(file);
  const std::size_t entries = loaded.table.Holidays.size();
  if (entries > kMaxHolidayEntries) std::abort();
  if (loaded.table.HolidayCount() != static_cast<std::int16_t>(entries)) std::abort();
  // A file that exists is never an open failure; a bad line is named, and no entry after it
  // was kept.
  if (loaded.error == HolidayLoadError::Open) std::abort();
  if ((loaded.error == HolidayLoadError::None) != (loaded.badLine == 0)) std::abort();
  if (loaded.error == HolidayLoadError::Read && entries > loaded.badLine) std::abort();
  // Whatever the bytes, the texts come out as UTF-8.
  for (const HolidayEntry& entry : loaded.table.Holidays)
    if (!IsValidUtf8(entry.Kind) || !IsValidUtf8(entry.Name)) std::abort();
  using namespace std::chrono;
  for (int y : {1899, 2026, 2100}) {
    for (sys_days d = sys_days{year{y} / January / 1}; d <= sys_days{year{y} / December / 31};
         d += days{1}) {
      std::string name = "unset";
      const bool holiday = IsHoliday(loaded.table, year_month_day{d}, name);
      if (!holiday && name != "unset") std::abort();  // the name is set only for a holiday
    }
  }
  const HolidayListResult list =
      ParseHolidayList(DecodeFileText({reinterpret_cast<const char*>(data), size}).utf8);
  // A bad line keeps the days before it, if any; a list that reads whole has one at least.
  if (list.error == HolidayListError::None && list.days.empty()) std::abort();
  if (list.error == HolidayListError::Empty && !list.days.empty()) std::abort();
  if (list.error == HolidayListError::BadLine && list.badLine == 0) std::abort();
  for (const ListedHoliday& day : list.days)
    if (!day.date.ok() || !IsValidUtf8(day.name)) std::abort();
  if (list.error == HolidayListError::None) {
    int first = 9999, last = 1;
    for (const ListedHoliday& day : list.days) {
      first = std::min(first, static_cast<int>(day.date.year()));
      last = std::max(last, static_cast<int>(day.date.year()));
    }
    // Each year costs 365 IsHoliday calls; a wide span says nothing more.
    if (last - first < 3) {
      const HolidayComparison comparison = CompareWithList(loaded.table, list.days);
      if (comparison.firstYear != first || comparison.lastYear != last) std::abort();
      for (std::size_t i = 1; i < comparison.differences.size(); ++i)
        if (!(sys_days{comparison.differences[i - 1].date} <
              sys_days{comparison.differences[i].date}))
          std::abort();
    }
  }
  return 0;
}
