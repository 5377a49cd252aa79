#pragma once
// The desktop around us: wallpaper, opening files and web pages.

#include <filesystem>
#include <map>
#include <string>

namespace morvi {

// What the desktop backends may look at; tests build their own.
struct DesktopEnvironment {
  std::map<std::string, std::string> vars;  // XDG_CURRENT_DESKTOP, DESKTOP_SESSION, PATH, ...
  std::filesystem::path dataFolder;          // Morvi's own data folder (wallpaper copies)
  static DesktopEnvironment FromProcess();
  std::string Get(const std::string& name) const;
};

struct WallpaperResult {
  bool ok = false;
  bool unsupported = false;  // no backend for this desktop
  std::string backend;       // "gnome", "kde", ... for messages and tests
  std::string reason;        // what failed, when !ok
};

// Makes the BMP file the wallpaper, centred and not tiled, on the desktop `env` names.
WallpaperResult SetWallpaper(const std::string& fileName, const DesktopEnvironment& env);

// Opens the file with the user's default application; does not wait.
bool OpenPreview(const std::string& fileName);

// Opens an http or https address in the default browser; anything else is refused.
bool OpenWebPage(const std::string& url);

}  // namespace morvi
