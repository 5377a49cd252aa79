#pragma once
// Start-up: the records that live for the whole run, and the order they are loaded in.

#include <chrono>
#include <optional>
#include <string>

#include "holidays/holiday_table.h"
#include "profiles/settings.h"
#include "profiles/style.h"

namespace morvi {

// The one instance of each run-long record; owned by start-up and handed down.
struct AppState {
  std::string AppFolder;     // folder of the program's data files, no trailing separator
  std::string SettingsPath;  // AddBackslash(AppFolder) + "Morvi.ini"
  Settings settings;
  Style style;
  HolidayTable holidays;
};

struct StartupReport {
  // The holiday file's message (Japanese, with the file's path), when it could not be read.
  std::optional<std::string> holidayMessage;
};

// Settings, then "basic.style", then "morvi.dat", all from `appFolder`.
StartupReport InitApplication(AppState& state, const std::string& appFolder,
                              std::chrono::year_month_day today);

}  // namespace morvi
