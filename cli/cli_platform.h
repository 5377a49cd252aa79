#pragma once
// What morvi-cli takes from the platform it runs on: on Linux Qt's application (fonts), the
// desktops' own tools and systemd (cli_platform_linux.cpp, timer_verbs.cpp); on Windows the
// system's own calls (cli_platform_win.cpp, timer_verbs_win.cpp).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/monitor_layout.h"
#include "compose/text_renderer.h"
#include "output/desktop.h"

namespace morvi::cli {

// The arguments after the program's name: their bytes on Linux, UTF-8 on Windows (where
// they are UTF-16), so that a path given in Japanese names its file.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// What must live while pictures are drawn: Qt's application on Linux, whose fonts the
// calendar needs (`offscreen`: always without a display; otherwise the display that is
// named, and offscreen when none is named or it cannot be used); nothing on Windows.
std::shared_ptr<void> StartDrawing(bool offscreen);

// The calendar's texts, once StartDrawing has run.
const TextRenderer* CalendarTextRenderer();

// The primary screen's size in physical pixels, once StartDrawing has run.
struct ScreenSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
ScreenSize PrimaryScreenSize();

// The connected monitors in physical pixels, the primary first; empty when none can be told.
MonitorLayout ConnectedMonitors();

// The desktop this process runs on.
std::unique_ptr<DesktopService> SystemDesktopService();

// What the desktop shows now. `morviPicture` is the picture Morvi last made the wallpaper:
// where the desktop names only the files it shows (Windows), showing it (or the monitors'
// pictures beside it) makes the wallpaper Morvi's.
WallpaperState CurrentWallpaper(const std::filesystem::path& morviPicture);

// The end of --help: what the environment changes, and where the data files lie.
std::string PlatformHelp();

// install-timer's line in the verb list: how the refresh is run here; and where the monitors
// were looked for when none was found.
#ifdef _WIN32
inline constexpr std::string_view kMonitorSources = "Windows named none";
inline constexpr std::string_view kInstallTimerSummary =
    "run refresh every day (a task of Task Scheduler, or at login)";
#else
inline constexpr std::string_view kMonitorSources = "no display, sway or xrandr";
inline constexpr std::string_view kInstallTimerSummary =
    "run refresh every day (systemd user timer, or at login)";
#endif

}  // namespace morvi::cli
