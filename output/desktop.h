#pragma once
// The desktop around us: wallpaper, opening files and web pages.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

namespace morvi {

// What the desktop backends may look at; tests build their own. Every tool a backend runs is
// looked up in vars' PATH and gets exactly `vars` as its environment.
struct DesktopEnvironment {
  std::map<std::string, std::string> vars;       // XDG_CURRENT_DESKTOP, DESKTOP_SESSION, PATH, ...
  std::filesystem::path dataFolder;              // Morvi's own data folder (wallpaper copies)
  std::chrono::milliseconds toolTimeout{10000};  // per tool run; then it is killed
  // This process's environment; dataFolder $XDG_DATA_HOME/morvi or ~/.local/share/morvi.
  static DesktopEnvironment FromProcess();
  std::string Get(const std::string& name) const;  // empty when unset
};

struct WallpaperResult {
  bool ok = false;
  bool unsupported = false;  // no backend for this desktop
  std::string backend;       // "gnome", "kde", ... for messages and tests
  std::string reason;        // what failed, when !ok
};

// Makes the BMP file the wallpaper, centred and not tiled, on the desktop `env` names.
// The desktop gets a copy under a fresh name in env.dataFolder/"wallpaper"/<desktop> (desktops
// cache pictures by path, and every drop rewrites the same file); that desktop's older copies
// are removed once the new one is set. Callers hold the StateLock of the settings file, so
// that two runs never remove each other's fresh copy. MORVI_DESKTOP in env.vars ("gnome",
// "cinnamon", "mate", "kde", "xfce", "lxqt", "lxde", "sway", "x11", "portal", "none") overrides the
// detected desktop.
WallpaperResult SetWallpaper(const std::string& fileName, const DesktopEnvironment& env);

// Opens the file with the user's default application; does not wait. False when the file
// does not exist or nothing could be started.
bool OpenPreview(const std::string& fileName);

// Opens an http or https address in the default browser; anything else is refused.
bool OpenWebPage(const std::string& url);

}  // namespace morvi
