#include "app/startup.h"

#include <string_view>

#include "app/messages.h"
#include "output/desktop.h"

namespace morvi {

StartupReport InitApplication(AppState& state, const AppLayout& layout,
                              std::chrono::year_month_day today) {
  StartupReport report;
  state.layout = layout;
  state.AppFolder = layout.dataFolder;
  state.SettingsPath = layout.SettingsPath();
  state.settings = state.SettingsPath.empty() ? Settings{} : LoadSettings(state.SettingsPath);
  LoadStyle(FindStyleFile(layout, "basic.style"), state.style, today);
  HolidayLoadResult holidays = LoadHolidays(AddBackslash(layout.dataFolder) + "morvi.dat");
  state.holidays = std::move(holidays.table);
  if (holidays.error != HolidayLoadError::None)
    report.holidayMessage = HolidayFileMessage(holidays.path.string());
  return report;
}

StartupReport InitApplication(AppState& state, const std::string& appFolder,
                              std::chrono::year_month_day today) {
  return InitApplication(state, LayoutBeside(appFolder), today);
}

std::string HolidayFileMessage(const std::string& path) {
  // The path follows the text directly, as the message has always read.
  return std::string(messages::kHolidayFileBroken) + path;
}

AppLayout ProcessAppLayout() {
  return ResolveAppLayout(ApplicationFolder(), DesktopEnvironment::FromProcess().vars);
}

std::vector<std::string> FileArguments(int argc, const char* const* argv) {
  std::vector<std::string> files;
  bool optionsEnded = false;  // "--" before a picture whose name starts with '-'
  for (int i = 1; i < argc; ++i) {
    if (!optionsEnded && argv[i] && std::string_view(argv[i]) == "--") {
      optionsEnded = true;
      continue;
    }
    if (argv[i] && *argv[i]) files.emplace_back(argv[i]);
  }
  return files;
}

}  // namespace morvi
