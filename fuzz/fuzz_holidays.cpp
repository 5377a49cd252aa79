// Holiday file loader, then every day of a few years through IsHoliday.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "holidays/holiday_rules.h"
#include "holidays/holiday_table.h"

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
  using namespace std::chrono;
  for (int y : {1899, 2026, 2100}) {
    for (sys_days d = sys_days{year{y} / January / 1}; d <= sys_days{year{y} / December / 31};
         d += days{1}) {
      std::string name = "unset";
      const bool holiday = IsHoliday(loaded.table, year_month_day{d}, name);
      if (!holiday && name != "unset") std::abort();  // the name is set only for a holiday
    }
  }
  return 0;
}
