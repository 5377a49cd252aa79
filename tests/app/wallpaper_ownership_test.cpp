// When a refresh may set the wallpaper again, for every owner, desktop kind and session.

#include "app/wallpaper_ownership.h"

#include <gtest/gtest.h>

namespace morvi {
namespace {

TEST(PlanWallpaper, OnlyMorvisPictureOrOneLostAtLoginIsSetAgain) {
  using O = WallpaperOwner;
  using P = WallpaperPlan;
  const WallpaperRecord none;
  const WallpaperRecord setHere{true, false, "s1"};
  const WallpaperRecord userChose{true, true, "s1"};
  struct Case {
    const char* what;
    O owner;
    bool kept;
    std::string session;
    WallpaperRecord noted;
    P plan;
    bool choiceKept = false;  // a new session shows the user's choice again (~/.fehbg)
  };
  const std::vector<Case> cases{
      {"still Morvi's", O::Morvi, true, "", setHere, P::SetAsUsual},
      {"cannot be read back", O::Unknown, true, "", setHere, P::SetAsUsual},
      {"nothing noted yet (an earlier version set it)", O::Unknown, true, "", none, P::SetAsUsual},
      {"the user chose another", O::User, true, "", setHere, P::LeaveToUser},
      {"the user chose another, nothing noted", O::User, true, "", none, P::LeaveToUser},
      {"noted as the user's, whatever is read", O::Morvi, true, "", userChose, P::LeaveToUser},
      {"noted as the user's, after a login", O::Gone, false, "s2", userChose, P::LeaveToUser},
      {"a plain colour on a desktop that keeps it", O::Gone, true, "", setHere, P::SetAsUsual},
      {"lost at a login", O::Gone, false, "s2", setHere, P::PutBack},
      {"lost, same session", O::Gone, false, "s1", setHere, P::PutBack},
      {"the login's default picture", O::User, false, "s2", setHere, P::PutBack},
      {"the user's picture in the same session", O::User, false, "s1", setHere, P::LeaveToUser},
      {"a new session that cannot be read", O::Unknown, false, "s2", setHere, P::PutBack},
      {"the same session that cannot be read", O::Unknown, false, "s1", setHere, P::SetAsUsual},
      {"restored by the login itself", O::Morvi, false, "s2", setHere, P::SetAsUsual},
      {"the user's own choice, kept for every login", O::User, false, "s2", setHere, P::LeaveToUser,
       true},
      {"lost at a login, the choice kept being Morvi's", O::Gone, false, "s2", setHere, P::PutBack,
       true},
  };
  for (const Case& c : cases) {
    WallpaperState now;
    now.owner = c.owner;
    now.keptAcrossSessions = c.kept;
    now.session = c.session;
    now.choiceKeptAcrossSessions = c.choiceKept;
    EXPECT_EQ(PlanWallpaper(now, c.noted), c.plan) << c.what;
  }
}

// A desktop that names no picture (xwallpaper): the fingerprint of its pixels noted when Morvi
// set it tells whose picture is shown; without either fingerprint the owner stays unknown.
TEST(PlanWallpaper, ThePixelsTellWhoseWhereNoPictureIsNamed) {
  using O = WallpaperOwner;
  using P = WallpaperPlan;
  struct Case {
    const char* what;
    O owner;
    std::string shown;
    std::string noted;
    std::string session;
    P plan;
  };
  const std::vector<Case> cases{
      {"the pixels Morvi set", O::Unknown, "aa", "aa", "s1", P::SetAsUsual},
      {"other pixels: the user set them", O::Unknown, "bb", "aa", "s1", P::LeaveToUser},
      {"none noted (an earlier version set it)", O::Unknown, "bb", "", "s1", P::SetAsUsual},
      {"unreadable now", O::Unknown, "", "aa", "s1", P::SetAsUsual},
      {"gone at a login, whatever was noted", O::Gone, "", "aa", "s2", P::PutBack},
      {"Morvi's pixels after a login (restored by it)", O::Unknown, "aa", "aa", "s2",
       P::SetAsUsual},
      {"other pixels after a login: the login's", O::Unknown, "bb", "aa", "s2", P::PutBack},
      {"the desktop's own word comes first", O::Morvi, "bb", "aa", "s1", P::SetAsUsual},
  };
  for (const Case& c : cases) {
    WallpaperState now;
    now.owner = c.owner;
    now.keptAcrossSessions = false;
    now.session = c.session;
    now.fingerprint = c.shown;
    EXPECT_EQ(PlanWallpaper(now, WallpaperRecord{true, false, "s1", c.noted}), c.plan) << c.what;
  }
}

}  // namespace
}  // namespace morvi
