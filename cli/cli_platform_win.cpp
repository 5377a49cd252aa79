#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include "app/drop_pipeline.h"
#include "cli/cli_platform.h"
#include "files/path_text.h"
#include "windows/desktop_service_win.h"
#include "windows/desktop_win.h"
#include "windows/gdi_text_renderer_win.h"

namespace morvi::cli {
namespace {

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.pop_back();  // the terminating NUL
  return utf8;
}

// Sizes and monitors in the screen's own pixels, not scaled by the system's DPI setting.
void SeePhysicalPixels() {
  static const bool aware = SetProcessDPIAware() != FALSE;
  static_cast<void>(aware);
}

}  // namespace

// argv holds the arguments in the ANSI code page, which cannot name every file: the UTF-16
// command line can.
std::vector<std::string> CommandLineArguments(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide && i < count; ++i) args.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return args;
}

std::shared_ptr<void> StartDrawing(bool) {
  SeePhysicalPixels();
  return nullptr;  // GDI needs nothing started
}

const TextRenderer* CalendarTextRenderer() {
  static const GdiTextRenderer renderer;
  return &renderer;
}

ScreenSize PrimaryScreenSize() {
  SeePhysicalPixels();
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

MonitorLayout ConnectedMonitors() { return MonitorLayoutOf(WindowsMonitors()); }

std::unique_ptr<DesktopService> SystemDesktopService() {
  return std::make_unique<WindowsDesktop>();
}

WallpaperState CurrentWallpaper(const std::filesystem::path& morviPicture) {
  std::vector<std::filesystem::path> morvis;
  for (std::size_t i = 0; i < kMaxMonitors; ++i)
    morvis.push_back(MonitorPictureName(morviPicture, i));
  return WindowsWallpaperState(morvis);
}

std::string PlatformHelp() {
  return "Data files (Morvi.ini, morvi.dat and the *.style files) lie beside the program.\n";
}

}  // namespace morvi::cli
