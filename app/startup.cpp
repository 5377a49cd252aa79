#include "app/startup.h"

#include "app/app_paths.h"
#include "app/messages.h"

namespace morvi {

StartupReport InitApplication(AppState& state, const std::string& appFolder,
                              std::chrono::year_month_day today) {
  StartupReport report;
  state.AppFolder = appFolder;
  const std::string base = AddBackslash(appFolder);
  state.SettingsPath = base + "Morvi.ini";
  state.settings = LoadSettings(state.SettingsPath);
  LoadStyle(base + "basic.style", state.style, today);
  HolidayLoadResult holidays = LoadHolidays(base + "morvi.dat");
  state.holidays = std::move(holidays.table);
  if (holidays.error != HolidayLoadError::None)
    report.holidayMessage = std::string(messages::kHolidayFileBroken) + holidays.path.string();
  return report;
}

}  // namespace morvi
