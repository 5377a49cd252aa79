#pragma once
// What Windows itself does for Morvi's desktop steps: the Documents folder, the wallpaper and
// the preview. Paths are UTF-16 as Windows keeps them, so a Japanese name works whatever the
// system's code page.

#include <filesystem>
#include <string>

namespace morvi {

struct WindowsDesktopResult {
  bool ok = false;
  std::string reason;  // when !ok: which call failed and Windows' error number
};

// The user's Documents folder (made if missing), or empty with `reason`.
std::filesystem::path WindowsDocumentsFolder(std::string* reason = nullptr);

// Shows `bmp` as the wallpaper, centred and not tiled: "WallpaperStyle" and "TileWallpaper"
// under "Control Panel\Desktop" set to "0", then the picture set, stored in the user's profile
// and announced to every window.
WindowsDesktopResult SetWindowsWallpaper(const std::filesystem::path& bmp);

// The picture the desktop shows now, as Windows reads it back; empty when none.
std::filesystem::path WindowsWallpaper();

// Opens `file` with the program Windows associates with its type, maximised, without waiting.
WindowsDesktopResult OpenWithAssociatedProgram(const std::filesystem::path& file);

}  // namespace morvi
