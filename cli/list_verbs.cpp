// morvi-cli holidays / styles: what the bundled data says, from the program's data folder
// (and, for styles, the user's style folder when installed).

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/app_paths.h"
#include "app/messages.h"
#include "app/style_list.h"
#include "cli/verbs.h"
#include "holidays/holiday_rules.h"
#include "holidays/holiday_table.h"
#include "text/number_text.h"

namespace morvi::cli {

int RunHolidays(const Args& args, const AppLayout& layout) {
  if (args.size() != 1) {
    std::cerr << "morvi-cli holidays: give one year, for example: morvi-cli holidays 2027\n";
    return 2;
  }
  std::optional<double> number = ParseNumber(args[0]);
  // Range first: converting a double outside int's range is undefined.
  if (!number || *number < 1 || *number > 9999 || *number != std::floor(*number)) {
    std::cerr << "morvi-cli holidays: not a year from 1 to 9999: " << args[0] << "\n";
    return 2;
  }
  const int year = static_cast<int>(*number);
  HolidayLoadResult loaded = LoadHolidays(AddBackslash(layout.dataFolder) + "morvi.dat");
  using namespace std::chrono;
  for (sys_days d = sys_days{std::chrono::year{year} / January / 1};
       d <= sys_days{std::chrono::year{year} / December / 31}; d += days{1}) {
    std::string name;
    const year_month_day ymd{d};
    if (IsHoliday(loaded.table, ymd, name)) {
      char date[16];
      std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                    static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
      std::cout << date << '\t' << name << '\n';
    }
  }
  if (loaded.error != HolidayLoadError::None) {
    std::cerr << messages::kHolidayFileBroken << loaded.path.string() << '\n';
    return 1;
  }
  return 0;
}

namespace {

// One field of a tab-separated line: a tab or line break inside a style's texts (or a file
// name) would otherwise shift the columns or split the line.
std::string Field(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

int RunStyles(const Args& args, const AppLayout& layout) {
  if (!args.empty()) {
    std::cerr << "morvi-cli styles: takes no arguments\n";
    return 2;
  }
  for (const StyleListEntry& entry : ListStyles(layout.StyleFolders()))
    std::cout << Field(entry.fileName) << '\t' << Field(entry.info.Name) << '\t'
              << Field(entry.info.User) << '\t' << Field(entry.info.Info) << '\n';
  return 0;
}

}  // namespace morvi::cli
