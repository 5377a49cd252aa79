#pragma once
// The desktop around a written picture, as the drop pipeline sees it: what setting the
// wallpaper gave, who shows which wallpaper, and the one interface every platform's desktop
// implements (output/desktop_linux.h on Linux) and tests fake.

#include <filesystem>
#include <string>
#include <vector>

#include "compose/monitor_layout.h"
#include "files/atomic_file.h"
#include "output/tool_failure.h"

namespace morvi {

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

// A picture for one monitor of the desktop.
struct MonitorFile {
  Monitor monitor;
  std::filesystem::path file;
};

// The desktop calls that follow a written picture; tests record them instead.
class DesktopService {
 public:
  virtual ~DesktopService() = default;
  // Makes the BMP file the wallpaper, centred and not tiled.
  virtual WallpaperResult SetWallpaper(const std::filesystem::path& file) = 0;
  // Opens the file with the user's default application, without waiting; false when that
  // could not be started.
  virtual bool OpenPreview(const std::filesystem::path& file) = 0;
  // Several monitors: whether the desktop wants one spanned picture of them all, and the
  // wallpaper from the monitors' pictures (primary first) or, where it spans, `spannedFile`.
  virtual bool SpansMonitors() { return false; }
  virtual WallpaperResult SetMonitorWallpapers(const std::vector<MonitorFile>& pictures,
                                               const std::filesystem::path& spannedFile) {
    return SetWallpaper(spannedFile.empty() ? pictures.front().file : spannedFile);
  }
};

}  // namespace morvi
