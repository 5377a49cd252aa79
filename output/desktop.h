#pragma once
// The desktop around us: wallpaper, opening files and web pages.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "compose/monitor_layout.h"
#include "files/atomic_file.h"
#include "output/process_run.h"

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

// What a message can say of a failed wallpaper beside its first line.
enum class WallpaperProblem {
  Other,             // nothing more than `reason`'s English
  Tool,              // `tool` says what
  PictureMissing,    // `subject` is no picture file
  NoCopyFolder,      // no data folder for the copy (HOME is not set)
  CopyFailed,        // the copy was not written: `copy` says why
  NoDesktop,         // no known desktop in the environment
  UnknownDesktop,    // MORVI_DESKTOP names `subject`, no backend
  TurnedOff,         // MORVI_DESKTOP=none
  NotKept,           // the desktop's settings (`subject`) did not keep the picture
  SettingsFailed,    // the desktop's settings file `subject` was not written: `copy` says why
  NoDesktopRunning,  // `subject`'s desktop is not running
  PathUnfit,         // the desktop cannot take the picture's path `subject`
  FormatUnfit,       // xwallpaper cannot read pictures of the extension `subject`
  NoSessionBus,      // the desktop portal cannot be asked
  NoPortal,          // no desktop portal can set the wallpaper
  PortalRefused,     // the portal said no
  PortalNoAnswer,    // the portal did not answer in time
  PortalDeclined,    // the user declined in the portal's dialog
};

struct WallpaperResult {
  bool ok = false;
  bool unsupported = false;  // no backend for this desktop
  std::string backend;       // "gnome", "kde", ... for messages and tests
  std::string reason;        // what failed, when !ok (English, for logs and tests)
  std::string session;       // the desktop session it was set in (WallpaperSession), when ok
  bool refusedName = false;  // the data folder's name is not UTF-8, as this desktop needs
  WallpaperProblem problem = WallpaperProblem::Other;
  std::string subject = {};  // the file, folder or name the problem is about
  ToolFailure tool = {};
  WriteResult copy = {};
  std::string fingerprint = {};  // of the pixels then shown, where only they tell (WallpaperState)
};

// Who the wallpaper on the desktop is, as far as the desktop lets it be read back.
enum class WallpaperOwner {
  Unknown,  // it cannot be read back (KDE, the portal, ...)
  Morvi,    // one of Morvi's copies for this desktop
  User,     // another picture: the user chose it
  Gone,     // none at all: the session began without it (sway, a bare X server)
};

struct WallpaperState {
  std::string desktop;  // DesktopName of the desktop `env` names
  WallpaperOwner owner = WallpaperOwner::Unknown;
  // Whether the desktop shows its wallpaper again at the next login by itself (GNOME, XFCE:
  // yes; sway without a "bg" line of the user's own, feh, xwallpaper: no).
  bool keptAcrossSessions = true;
  // Whether a picture the user chose is what every new session shows again (feh's ~/.fehbg),
  // so that another picture in a new session is theirs, not the login's default.
  bool choiceKeptAcrossSessions = false;
  std::string session;  // this session (WallpaperSession)
  std::string shown;    // one picture it shows, for messages; empty when unknown
  // A fingerprint of the pixels shown, where the desktop names no picture (xwallpaper's root
  // window): equal to the one noted when Morvi set it, the picture is Morvi's.
  std::string fingerprint;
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

// A picture for one monitor of the desktop.
struct MonitorFile {
  Monitor monitor;
  std::filesystem::path file;
};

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

}  // namespace morvi
