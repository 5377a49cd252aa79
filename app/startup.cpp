#include "app/startup.h"

#include <ctime>
#include <string_view>

#include "app/messages.h"
#include "files/path_text.h"

namespace morvi {

StartupReport InitApplication(AppState& state, const AppLayout& layout,
                              std::chrono::year_month_day today) {
  StartupReport report;
  state.layout = layout;
  state.AppFolder = layout.dataFolder;
  state.SettingsPath = layout.SettingsPath();
  state.settings = state.SettingsPath.empty() ? Settings{} : LoadSettings(state.SettingsPath);
  LoadStyle(FindStyleFile(layout, "basic.style"), state.style, today);
  HolidayLoadResult holidays = LoadHolidays(layout.dataFolder / "morvi.dat");
  state.holidays = std::move(holidays.table);
  if (holidays.error != HolidayLoadError::None)
    report.holidayMessage = HolidayFileMessage(PathText(holidays.path));
  return report;
}

StartupReport InitApplication(AppState& state, const std::filesystem::path& appFolder,
                              std::chrono::year_month_day today) {
  return InitApplication(state, LayoutBeside(appFolder), today);
}

std::string HolidayFileMessage(const std::string& path) {
  // The path follows the text directly, as the message has always read.
  return std::string(messages::kHolidayFileBroken) + path;
}

std::chrono::year_month_day LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return std::chrono::year{local.tm_year + 1900} /
         std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)} /
         std::chrono::day{static_cast<unsigned>(local.tm_mday)};
}

AppLayout ProcessAppLayout() {
#ifdef _WIN32
  // Beside the executable, as the program has always kept its files on Windows.
  return LayoutBeside(ApplicationFolder());
#else
  return ResolveAppLayout(ApplicationFolder(), ProcessVariables());
#endif
}

std::vector<std::string> FileArguments(int argc, const char* const* argv) {
  return ParseProgramArguments(argc, argv).files;
}

ProgramArguments ParseProgramArguments(int argc, const char* const* argv) {
  ProgramArguments parsed;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i] || !*argv[i]) continue;
    const std::string_view arg = argv[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (optionsEnded || arg[0] != '-' || arg == "-") {
      parsed.files.emplace_back(arg);
    } else if (arg == "--help" || arg == "-h") {
      parsed.help = true;
    } else if (arg == "--version") {
      parsed.version = true;
    } else if (parsed.unknown.empty()) {
      parsed.unknown = arg;
    }
  }
  return parsed;
}

}  // namespace morvi
