#pragma once
// The pipeline's desktop on Windows: the wallpaper set and read back through the system (per
// monitor where it can), the preview opened by the shell (windows/desktop_win.h).

#include <filesystem>
#include <vector>

#include "output/desktop.h"
#include "windows/desktop_win.h"

namespace morvi {

// The desktop's name in results and in the settings file's "Wallpaper" notes.
inline constexpr const char* kWindowsDesktopName = "windows";

class WindowsDesktop final : public DesktopService {
 public:
  // Through the system's IDesktopWallpaper, or a test's (which must outlive this).
  explicit WindowsDesktop(IDesktopWallpaper* through = nullptr) : through_(through) {}
  WallpaperResult SetWallpaper(const std::filesystem::path& file) override;
  bool OpenPreview(const std::filesystem::path& file) override;
  // Each picture on its monitor (IDesktopWallpaper); where Windows cannot, the primary's.
  WallpaperResult SetMonitorWallpapers(const std::vector<MonitorFile>& pictures,
                                       const std::filesystem::path& spannedFile) override;

 private:
  IDesktopWallpaper* through_;
};

// The monitors as the pipeline takes them, in the same order; names are the IDs as UTF-8.
MonitorLayout MonitorLayoutOf(const std::vector<WindowsMonitor>& monitors);

// What Windows shows now: Morvi's when every monitor shows one of `morvis` (the pictures the
// last drop made), the user's otherwise (a plain colour too, which the user chose as well).
// Windows shows it again at every login.
WallpaperState WindowsWallpaperState(const std::vector<std::filesystem::path>& morvis);
// The same judgement of what the monitors show (WindowsShownWallpapers, or a test's).
WallpaperState WallpaperStateOf(const std::vector<ShownWallpaper>& shown,
                                const std::vector<std::filesystem::path>& morvis);

}  // namespace morvi
