#include <QGuiApplication>
#include <string>

#include "app/local_environment.h"
#include "cli/cli_platform.h"
#include "output/desktop_linux.h"
#include "output/wallpaper_backend.h"
#include "qt_text/qt_text_renderer.h"

namespace morvi::cli {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::shared_ptr<void> StartDrawing(bool offscreen) {
  static int argc = 3;
  static char name[] = "morvi-cli";
  static char platform[] = "-platform";
  static std::string platforms;
  static char* argv[] = {name, platform, nullptr, nullptr};
  // Qt tries the platforms of a ';' list in turn and aborts when none starts. Offscreen at the
  // end lets a display that is named but unusable (a stale DISPLAY, Wayland without Qt's
  // plugin) cost only the screen size. An option rather than QT_QPA_PLATFORM, so that the
  // tools a wallpaper backend starts get the environment as it was.
  std::string chosen =
      offscreen ? std::string() : qEnvironmentVariable("QT_QPA_PLATFORM").toStdString();
  if (!offscreen && chosen.empty()) {
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
      chosen = "wayland;xcb";
    else if (!qEnvironmentVariableIsEmpty("DISPLAY"))
      chosen = "xcb";
  }
  platforms = chosen.empty() ? "offscreen" : chosen + ";offscreen";
  argv[2] = platforms.data();
  return std::make_shared<QGuiApplication>(argc, argv);
}

const TextRenderer* CalendarTextRenderer() { return SystemTextRenderer(); }

ScreenSize PrimaryScreenSize() {
  const QSize size = PhysicalScreenSize();
  return {size.width(), size.height()};
}

MonitorLayout ConnectedMonitors() { return DetectMonitors(DesktopEnvironment::FromProcess()); }

std::unique_ptr<DesktopService> SystemDesktopService() { return std::make_unique<SystemDesktop>(); }

WallpaperState CurrentWallpaper(const std::filesystem::path&) {
  return ReadWallpaperState(DesktopEnvironment::FromProcess());
}

std::string PlatformHelp() {
  std::string text =
      "Environment:\n"
      "  MORVI_DESKTOP   the desktop whose wallpaper is set, one of\n"
      "                 ";
  std::string_view separator = " ";
  for (const std::string_view name : DesktopNames()) {
    text += std::string(separator) + std::string(name);
    separator = ", ";
  }
  text +=
      "\n"
      "                  (none: no wallpaper); without it, XDG_CURRENT_DESKTOP and the\n"
      "                  session decide\n"
      "\n"
      "Data files lie beside the program, or, installed, in <prefix>/share/morvi; the user's\n"
      "own styles then in $XDG_DATA_HOME/morvi and Morvi.ini in $XDG_CONFIG_HOME/morvi.\n";
  return text;
}

}  // namespace morvi::cli
