#pragma once
// Morvi's note of the wallpaper on each desktop, in the settings file's own section
// "Wallpaper" (beside "LastPicture"; "Setting" is never touched): for a desktop named
// "<desktop>" ("gnome", "sway", ...), the key "<desktop>" holds "morvi" while the wallpaper
// is the one Morvi set, "user" once the user has chosen another, and "<desktop>Session" the
// login session it was set in (percent-encoded), for desktops that forget it at logout, and
// "<desktop>Picture" the fingerprint of the pixels then shown, where only they tell.

#include <filesystem>
#include <string>
#include <string_view>

#include "profiles/ini_file.h"

namespace morvi {

inline constexpr const char* kWallpaperSection = "Wallpaper";

struct WallpaperRecord {
  bool known = false;            // Morvi has noted something for this desktop
  bool userChose = false;        // the user has chosen another wallpaper since Morvi set it
  std::string session;           // WallpaperResult::session when Morvi set it
  std::string fingerprint = {};  // WallpaperResult::fingerprint when Morvi set it
  friend bool operator==(const WallpaperRecord&, const WallpaperRecord&) = default;
};

WallpaperRecord LoadWallpaperRecord(const std::filesystem::path& settingsFile,
                                    std::string_view desktop);
// Every key in one atomic write; the record's `known` is not stored (a saved record is known).
WriteResult SaveWallpaperRecord(const std::filesystem::path& settingsFile, std::string_view desktop,
                                const WallpaperRecord& record);

}  // namespace morvi
