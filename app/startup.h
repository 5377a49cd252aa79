#pragma once
// Start-up: the records that live for the whole run, and the order they are loaded in.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_paths.h"
#include "holidays/holiday_table.h"
#include "profiles/settings.h"
#include "profiles/style.h"

namespace morvi {

// The one instance of each run-long record; owned by start-up and handed down.
struct AppState {
  AppLayout layout;                 // where the files below lie
  std::filesystem::path AppFolder;  // layout.dataFolder: the holiday file, the shipped styles
  // layout.SettingsPath(): "Morvi.ini"; empty when there is nowhere to keep it.
  std::filesystem::path SettingsPath;
  Settings settings;
  Style style;
  HolidayTable holidays;
};

struct StartupReport {
  // The holiday file's message (Japanese, with the file's path), when it could not be read.
  std::optional<std::string> holidayMessage;
};

// Settings, then "basic.style" (the user's own first), then "morvi.dat", as `layout` places
// them.
StartupReport InitApplication(AppState& state, const AppLayout& layout,
                              std::chrono::year_month_day today);
// Everything from `appFolder`: LayoutBeside(appFolder).
StartupReport InitApplication(AppState& state, const std::filesystem::path& appFolder,
                              std::chrono::year_month_day today);

// The holiday file's message: the text, a line break, the path that was read.
std::string HolidayFileMessage(const std::string& path);

// The local date, the calendar's base month.
std::chrono::year_month_day LocalToday();

// The layout of this process: its executable's folder and its environment.
AppLayout ProcessAppLayout();

// The file names among the program's arguments (argv after Qt took its own options): what a
// desktop's "Open with" hands over, as given.
std::vector<std::string> FileArguments(int argc, const char* const* argv);

// What the window program's arguments ask for. "--" ends the options, so that a picture whose
// name starts with '-' can be given after it.
struct ProgramArguments {
  bool help = false;     // "--help" or "-h"
  bool version = false;  // "--version"
  std::string unknown;   // the first other option; Qt's own are unknown until Qt took them
  std::vector<std::string> files;
};
ProgramArguments ParseProgramArguments(int argc, const char* const* argv);

}  // namespace morvi
