// morvi-cli holidays / styles: what the bundled data says, from the program's data folder
// (and, for styles, the user's style folder when installed); holidays --check sets the
// holiday file against a published list.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "app/app_paths.h"
#include "app/messages.h"
#include "app/style_list.h"
#include "cli/option_table.h"
#include "cli/verbs.h"
#include "files/path_text.h"
#include "holidays/holiday_list.h"
#include "holidays/holiday_rules.h"
#include "holidays/holiday_table.h"
#include "text/number_text.h"

namespace morvi::cli {

namespace {

// One field of a tab-separated line: a tab or line break inside a name (or a file name)
// would otherwise shift the columns or split the line.
std::string Field(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

std::string IsoDate(std::chrono::year_month_day date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::optional<int> ParseYear(const std::string& text) {
  std::optional<double> number = ParseNumber(text);
  // Range first: converting a double outside int's range is undefined.
  if (!number || *number < 1 || *number > 9999 || *number != std::floor(*number))
    return std::nullopt;
  return static_cast<int>(*number);
}

HolidayLoadResult LoadDataHolidays(const AppLayout& layout) {
  return LoadHolidays(layout.dataFolder / "morvi.dat");
}

// The holiday file's message, after the output it still gave.
int HolidayFileStatus(const HolidayLoadResult& loaded) {
  if (loaded.error == HolidayLoadError::None) return 0;
  std::cerr << messages::kHolidayFileBroken << PathText(loaded.path) << '\n';
  return 1;
}

int CheckAgainstList(const std::string& file, const AppLayout& layout) {
  const HolidayListResult list = LoadHolidayList(PathOfText(file));
  switch (list.error) {
    case HolidayListError::None:
      break;
    case HolidayListError::Open:
      std::cerr << "morvi-cli holidays: cannot read " << file << "\n";
      return 1;
    case HolidayListError::BadLine:
      std::cerr << "morvi-cli holidays: " << file << ", line " << list.badLine
                << ": not YYYY/M/D,name: " << list.badText << "\n";
      return 1;
    case HolidayListError::Empty:
      std::cerr << "morvi-cli holidays: " << file << " lists no dates\n";
      return 1;
  }
  const HolidayLoadResult loaded = LoadDataHolidays(layout);
  const HolidayComparison comparison = CompareWithList(loaded.table, list.days);
  for (const HolidayDifference& difference : comparison.differences) {
    std::cout << IsoDate(difference.date) << '\t';
    switch (difference.kind) {
      case HolidayDifferenceKind::Missing:
        std::cout << "missing\t" << Field(difference.listName);
        break;
      case HolidayDifferenceKind::Extra:
        std::cout << "extra\t" << Field(difference.tableName);
        break;
      case HolidayDifferenceKind::WrongName:
        std::cout << "wrong name\t" << Field(difference.tableName)
                  << " (list: " << Field(difference.listName) << ")";
        break;
    }
    std::cout << '\n';
  }
  const std::size_t count = comparison.differences.size();
  std::cout << comparison.firstYear << '-' << comparison.lastYear << ": ";
  if (count == 0)
    std::cout << "no differences\n";
  else
    std::cout << count << (count == 1 ? " difference\n" : " differences\n");
  const int status = HolidayFileStatus(loaded);
  return count == 0 ? status : 1;
}

struct HolidaysOptions {
  std::optional<std::string> check;
  std::optional<int> first, last;
};

constexpr OptionRow<HolidaysOptions> kHolidaysOptions[] = {
    {{"--check", "FILE",
      "compare the holiday file with the Cabinet Office's\n"
      "list (CSV: a header, then YYYY/M/D,name; Shift_JIS\n"
      "or UTF-8) over its years and print each date that\n"
      "is missing, extra or named otherwise"},
     [](HolidaysOptions& o, const std::string& v) -> std::optional<std::string> {
       o.check = v;
       return std::nullopt;
     }},
};

std::optional<std::string> CheckYears(const std::vector<std::string>& operands,
                                      HolidaysOptions& o) {
  if (o.check) {
    if (operands.empty()) return std::nullopt;
    return "--check takes no years";
  }
  o.first = operands.empty() ? std::nullopt : ParseYear(operands[0]);
  o.last = operands.size() == 2 ? ParseYear(operands[1]) : o.first;
  if (operands.empty() || operands.size() > 2 || !o.first || !o.last || *o.last < *o.first)
    return "give a year, a first and a last year (1 to 9999), or --check FILE; for example: "
           "morvi-cli holidays 2027";
  return std::nullopt;
}

}  // namespace

int RunHolidays(const Args& args, const AppLayout& layout) {
  HolidaysOptions options;
  if (const std::optional<int> exit = StartVerb<HolidaysOptions>(
          "holidays", "YEAR [LASTYEAR]\n--check FILE", kHolidaysOptions,
          "Prints the holidays of YEAR (to LASTYEAR) as YYYY-MM-DD<TAB>name.\n", args, options,
          [&](const std::vector<std::string>& operands) { return CheckYears(operands, options); }))
    return *exit;
  if (options.check) return CheckAgainstList(*options.check, layout);
  const int first = *options.first, last = *options.last;
  const HolidayLoadResult loaded = LoadDataHolidays(layout);
  using namespace std::chrono;
  for (sys_days d = sys_days{year{first} / January / 1}; d <= sys_days{year{last} / December / 31};
       d += days{1}) {
    std::string name;
    const year_month_day ymd{d};
    if (IsHoliday(loaded.table, ymd, name))
      std::cout << IsoDate(ymd) << '\t' << Field(name) << '\n';
  }
  return HolidayFileStatus(loaded);
}

int RunStyles(const Args& args, const AppLayout& layout) {
  if (const std::optional<int> exit = StartPlainVerb(
          "styles", "Prints the valid style files as file<TAB>Name<TAB>User<TAB>Info.\n", args))
    return *exit;
  for (const StyleListEntry& entry : ListStyles(layout.StyleFolders()))
    std::cout << Field(entry.fileName) << '\t' << Field(entry.info.Name) << '\t'
              << Field(entry.info.User) << '\t' << Field(entry.info.Info) << '\n';
  return 0;
}

}  // namespace morvi::cli
