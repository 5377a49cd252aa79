#pragma once
// One wallpaper backend per desktop behind one interface, and the choice among them.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/desktop_linux.h"

namespace morvi {

enum class WallpaperDesktop {
  None,
  Gnome,
  Cinnamon,
  Mate,
  Kde,
  Xfce,
  Lxqt,
  Lxde,
  Sway,
  X11,
  Portal
};

std::string_view DesktopName(WallpaperDesktop desktop);  // "gnome", "kde", ...
std::optional<WallpaperDesktop> DesktopFromName(std::string_view name);
// Every name MORVI_DESKTOP takes, "none" first (morvi-cli --help lists them).
std::vector<std::string_view> DesktopNames();

// The desktop that `env` names, without looking at any file: MORVI_DESKTOP, else the first
// known entry of XDG_CURRENT_DESKTOP, else DESKTOP_SESSION, else SWAYSOCK (sway), else
// WAYLAND_DISPLAY (the portal), else DISPLAY (x11), else the portal when a session bus is
// named, else None. An unknown MORVI_DESKTOP gives nullopt.
std::optional<WallpaperDesktop> DesktopFromEnvironment(const DesktopEnvironment& env);

class WallpaperBackend {
 public:
  virtual ~WallpaperBackend() = default;
  virtual WallpaperDesktop Desktop() const = 0;
  // The extension (lower case, no dot) the file handed to Apply must have, given the
  // picture's; a backend whose tool cannot read that format asks for a converted copy.
  virtual std::string CopyExtension(const std::string& pictureExtension) const {
    return pictureExtension;
  }
  // Whether the desktop keeps the copy's path as UTF-8 text (D-Bus and GVariant strings, Qt's
  // command lines), so that a data folder whose name is other bytes must be refused.
  virtual bool NeedsUtf8Names() const { return false; }
  // Sets `file` (absolute, existing, under Morvi's data folder) as the wallpaper, centred and
  // not tiled. result.backend is filled in by the caller.
  virtual WallpaperResult Apply(const std::filesystem::path& file) const = 0;

  // Who the wallpaper shown now is: Morvi when every picture the desktop shows (one per
  // monitor or workspace where it keeps several) lies in `copies`, this desktop's copy folder.
  virtual WallpaperOwner Owner(const std::filesystem::path& copies, std::string* shown) const {
    (void)copies;
    (void)shown;
    return WallpaperOwner::Unknown;
  }
  // A fingerprint of the pixels shown now, where the desktop keeps no name of its picture
  // (xwallpaper): Morvi's own is known again by it. Empty where it cannot be read or is not
  // needed.
  virtual std::string ShownFingerprint() const { return {}; }
  // See WallpaperState::keptAcrossSessions.
  virtual bool KeptAcrossSessions() const { return true; }
  // See WallpaperState::choiceKeptAcrossSessions.
  virtual bool ChoiceKeptAcrossSessions() const { return false; }
  // What tells this login session from the next (sway: its IPC socket, whose name holds
  // sway's pid); empty where the desktop keeps its wallpaper anyway.
  virtual std::string Session() const { return {}; }

  // Several monitors. A desktop that shows one picture over all of them (GNOME, Cinnamon,
  // MATE) spans: it takes one picture of the whole desktop's bounding box. The others take a
  // picture per monitor where they can; the default shows the primary's picture as Apply.
  virtual bool SpansMonitors() const { return false; }
  // `file` has the bounding box's size; shown spanned over the monitors.
  virtual WallpaperResult ApplySpanned(const std::filesystem::path& file) const {
    return Apply(file);
  }
  // One picture (absolute, existing, under the data folder) per monitor, the primary first.
  virtual WallpaperResult ApplyPerMonitor(const std::vector<MonitorFile>& pictures) const {
    return Apply(pictures.front().file);
  }
};

// The owner of a desktop that shows `pictures`: Gone for none, Morvi when all lie in `copies`.
WallpaperOwner OwnerOfPictures(const std::vector<std::string>& pictures,
                               const std::filesystem::path& copies, std::string* shown);

// Where the copies shown on `desktop` live: env.dataFolder/"wallpaper"/<desktop name>.
std::filesystem::path WallpaperCopyFolder(const DesktopEnvironment& env, WallpaperDesktop desktop);

// The backend for `desktop`, running its tools from env's PATH with env's variables.
std::unique_ptr<WallpaperBackend> MakeWallpaperBackend(WallpaperDesktop desktop,
                                                       const DesktopEnvironment& env);

// DesktopFromEnvironment, then what is installed: an X11 session without feh or xwallpaper
// falls back to the portal. Never null: None and an unknown MORVI_DESKTOP give the backend
// that reports "unsupported".
std::unique_ptr<WallpaperBackend> ChooseWallpaperBackend(const DesktopEnvironment& env);

}  // namespace morvi
