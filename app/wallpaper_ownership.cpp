#include "app/wallpaper_ownership.h"

namespace morvi {

WallpaperPlan PlanWallpaper(const WallpaperState& now, const WallpaperRecord& noted) {
  if (noted.userChose) return WallpaperPlan::LeaveToUser;
  if (!now.keptAcrossSessions) {
    if (now.owner == WallpaperOwner::Gone) return WallpaperPlan::PutBack;
    // What a new session shows came with the login (sway's packaged default), not from the
    // user; so the session is judged before the picture.
    const bool usersOwn = now.choiceKeptAcrossSessions && now.owner == WallpaperOwner::User;
    if (noted.known && now.session != noted.session && now.owner != WallpaperOwner::Morvi &&
        !usersOwn)
      return WallpaperPlan::PutBack;
  }
  if (now.owner == WallpaperOwner::User) return WallpaperPlan::LeaveToUser;
  return WallpaperPlan::SetAsUsual;
}

}  // namespace morvi
