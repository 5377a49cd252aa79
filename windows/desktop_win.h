#pragma once
// What Windows itself does for Morvi's desktop steps: the Documents folder, the wallpaper and
// the preview. Paths are UTF-16 as Windows keeps them, so a Japanese name works whatever the
// system's code page.

#include <filesystem>
#include <string>
#include <vector>

#include "geometry/pixel_rect.h"

struct IDesktopWallpaper;  // shobjidl.h, Windows 8 and later

namespace morvi {

struct WindowsDesktopResult {
  bool ok = false;
  bool perMonitor = false;  // each monitor was given its own picture
  std::string reason;       // when !ok: which call failed and Windows' error number
};

// The user's Documents folder (made if missing), or empty with `reason`.
std::filesystem::path WindowsDocumentsFolder(std::string* reason = nullptr);

// Shows `bmp` as the wallpaper, centred and not tiled: "WallpaperStyle" and "TileWallpaper"
// under "Control Panel\Desktop" set to "0", then the picture set, stored in the user's profile
// and announced to every window.
WindowsDesktopResult SetWindowsWallpaper(const std::filesystem::path& bmp);

// The picture the desktop shows now, as Windows reads it back; empty when none.
std::filesystem::path WindowsWallpaper();

// A monitor that shows part of the desktop.
struct WindowsMonitor {
  std::wstring id;   // IDesktopWallpaper's device path, else GDI's name ("\\.\DISPLAY1")
  PixelRect rect;    // in the desktop's px; the primary's starts at 0, 0
  double scale = 1;  // its DPI / 96: how much larger text looks right there
  bool operator==(const WindowsMonitor&) const = default;
};

// The monitors, the primary first, the others in Windows' order: IDesktopWallpaper's where
// Windows has it (8 and later), else EnumDisplayMonitors'. In physical px whatever the DPI
// awareness of the process.
std::vector<WindowsMonitor> WindowsMonitors();

// A picture made for the monitor of the rectangle `monitor`.
struct WindowsMonitorPicture {
  PixelRect monitor;
  std::filesystem::path bmp;
};

// Shows each picture on its monitor through IDesktopWallpaper, filling it (a picture of the
// monitor's size is shown 1:1; after a change of resolution it still covers the monitor). A
// monitor of another rectangle than any picture's gets the picture made for its top-left
// corner, else the first one. Where Windows lacks IDesktopWallpaper (before 8, and Wine 8),
// the first picture is the wallpaper as SetWindowsWallpaper shows it, and perMonitor is false.
WindowsDesktopResult SetWindowsMonitorWallpapers(
    const std::vector<WindowsMonitorPicture>& pictures);

// What a monitor shows now; `picture` empty when it shows none (a plain colour).
struct ShownWallpaper {
  WindowsMonitor monitor;
  std::filesystem::path picture;
};

// Each monitor's picture, the primary first: through IDesktopWallpaper where Windows has it,
// else the one picture SystemParametersInfoW names, on every monitor.
std::vector<ShownWallpaper> WindowsShownWallpapers();

// The steps above through a given IDesktopWallpaper: the system's, or a test's. The
// monitors' scale is left at 1.
std::vector<WindowsMonitor> MonitorsOf(IDesktopWallpaper& desktop);
WindowsDesktopResult SetMonitorWallpapersThrough(
    IDesktopWallpaper& desktop, const std::vector<WindowsMonitorPicture>& pictures);
std::vector<ShownWallpaper> ShownWallpapersOf(IDesktopWallpaper& desktop);

// Opens `file` with the program Windows associates with its type, maximised, without waiting.
WindowsDesktopResult OpenWithAssociatedProgram(const std::filesystem::path& file);

}  // namespace morvi
