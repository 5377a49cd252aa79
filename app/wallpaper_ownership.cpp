#include "app/wallpaper_ownership.h"

namespace morvi {

namespace {

// Where the desktop names no picture, its pixels tell: the ones noted when Morvi set it are
// Morvi's, others a picture the user set since.
WallpaperOwner JudgedOwner(const WallpaperState& now, const WallpaperRecord& noted) {
  if (now.owner != WallpaperOwner::Unknown || now.fingerprint.empty() || noted.fingerprint.empty())
    return now.owner;
  return now.fingerprint == noted.fingerprint ? WallpaperOwner::Morvi : WallpaperOwner::User;
}

}  // namespace

WallpaperPlan PlanWallpaper(const WallpaperState& now, const WallpaperRecord& noted) {
  if (noted.userChose) return WallpaperPlan::LeaveToUser;
  const WallpaperOwner owner = JudgedOwner(now, noted);
  if (!now.keptAcrossSessions) {
    if (owner == WallpaperOwner::Gone) return WallpaperPlan::PutBack;
    // What a new session shows came with the login (sway's packaged default), not from the
    // user; so the session is judged before the picture.
    const bool usersOwn = now.choiceKeptAcrossSessions && owner == WallpaperOwner::User;
    if (noted.known && now.session != noted.session && owner != WallpaperOwner::Morvi && !usersOwn)
      return WallpaperPlan::PutBack;
  }
  if (owner == WallpaperOwner::User) return WallpaperPlan::LeaveToUser;
  return WallpaperPlan::SetAsUsual;
}

}  // namespace morvi
