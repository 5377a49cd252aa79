#pragma once
// Whether a refresh may set the wallpaper again: only while the desktop still shows Morvi's
// picture, or has lost it at a new login on a desktop that does not keep it; never once the
// user has chosen another (until a drop with the wallpaper box ticked takes it back).

#include "output/desktop.h"
#include "profiles/wallpaper_record.h"

namespace morvi {

enum class WallpaperPlan {
  SetAsUsual,   // set with the new picture, when there is one to make
  PutBack,      // set now, even within the month: the desktop lost it at the login
  LeaveToUser,  // the user's choice: the wallpaper and its mode stay as they are
};

WallpaperPlan PlanWallpaper(const WallpaperState& now, const WallpaperRecord& noted);

}  // namespace morvi
