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
  if (loaded.table.Holidays.size() > kMaxHolidayEntries) std::abort();
  using namespace std::chrono;
  for (int y : {1899, 2026, 2100}) {
    for (sys_days d = sys_days{year{y} / January / 1}; d <= sys_days{year{y} / December / 31};
         d += days{1}) {
      std::string name;
      IsHoliday(loaded.table, year_month_day{d}, name);
    }
  }
  return 0;
}
