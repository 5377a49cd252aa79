#pragma once
// The Linux desktops: wallpaper through each desktop's own tool or the portal, opening files
// and web pages, all read from the environment the process (or a test) gives.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "output/desktop.h"

namespace morvi {

// What the desktop backends may look at; tests build their own. Every tool a backend runs is
// looked up in vars' PATH and gets exactly `vars` as its environment.
struct DesktopEnvironment {
  std::map<std::string, std::string> vars;       // XDG_CURRENT_DESKTOP, DESKTOP_SESSION, PATH, ...
  std::filesystem::path dataFolder;              // Morvi's own data folder (wallpaper copies)
  std::chrono::milliseconds toolTimeout{10000};  // per tool run; then it is killed
  // How long the desktop portal may take to answer: it may ask the user first, which takes a
  // person seconds; a portal that cannot show its dialog never answers, and the drop waits.
  std::chrono::milliseconds portalTimeout{45000};
  // This process's environment; dataFolder $XDG_DATA_HOME/morvi or ~/.local/share/morvi.
  static DesktopEnvironment FromProcess();
  std::string Get(const std::string& name) const;  // empty when unset
};

// What the desktop `env` names shows now. Tools run as for SetWallpaper; nothing is changed.
WallpaperState ReadWallpaperState(const DesktopEnvironment& env);

// Makes the BMP file the wallpaper, centred and not tiled, on the desktop `env` names.
// The desktop gets a copy under a fresh name in env.dataFolder/"wallpaper"/<desktop> (desktops
// cache pictures by path, and every drop rewrites the same file); that desktop's older copies
// are removed once the new one is set. Callers hold the StateLock of the settings file, so
// that two runs never remove each other's fresh copy. MORVI_DESKTOP in env.vars ("gnome",
// "cinnamon", "mate", "kde", "xfce", "lxqt", "lxde", "sway", "x11", "portal", "none") overrides the
// detected desktop.
WallpaperResult SetWallpaper(const std::string& fileName, const DesktopEnvironment& env);

// Whether the desktop `env` names shows one picture over all monitors, which therefore must
// be one spanned picture of the whole desktop (GNOME, Cinnamon, MATE).
bool SpansMonitors(const DesktopEnvironment& env);

// The wallpaper for several monitors, each picture (BMP) made for its monitor, the primary
// first. A desktop that spans gets `spannedFile` (the bounding box's picture, required there)
// with its picture option "spanned"; XFCE, KDE, sway and feh get one picture per monitor;
// the others show the primary's picture as SetWallpaper does. Copies as SetWallpaper's.
WallpaperResult SetMonitorWallpapers(const std::vector<MonitorFile>& pictures,
                                     const std::string& spannedFile, const DesktopEnvironment& env);

// Opens the file with the user's default application; does not wait. False when the file
// does not exist or nothing could be started.
bool OpenPreview(const std::string& fileName);

// Opens an http or https address in the default browser; anything else is refused.
bool OpenWebPage(const std::string& url);

// The real desktop, chosen from this process's environment.
class SystemDesktop : public DesktopService {
 public:
  SystemDesktop();
  WallpaperResult SetWallpaper(const std::filesystem::path& file) override;
  bool OpenPreview(const std::filesystem::path& file) override;
  bool SpansMonitors() override;
  WallpaperResult SetMonitorWallpapers(const std::vector<MonitorFile>& pictures,
                                       const std::filesystem::path& spannedFile) override;

 private:
  DesktopEnvironment env_;
};

}  // namespace morvi
