// Which backend the environment names, and the environment taken from the process.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "output/wallpaper_backend.h"
#include "tests/output/desktop/desktop_fixture.h"

namespace morvi {
namespace {

TEST(DesktopChoice, FromTheEnvironmentVariables) {
  struct Case {
    std::map<std::string, std::string> vars;
    std::optional<WallpaperDesktop> expected;
  };
  using D = WallpaperDesktop;
  const std::vector<Case> cases{
      {{{"XDG_CURRENT_DESKTOP", "GNOME"}}, D::Gnome},
      {{{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, D::Gnome},
      {{{"XDG_CURRENT_DESKTOP", "Budgie:GNOME"}}, D::Gnome},
      {{{"XDG_CURRENT_DESKTOP", "Unity:Unity7:ubuntu"}}, D::Gnome},
      {{{"XDG_CURRENT_DESKTOP", "Pantheon"}}, D::Gnome},
      {{{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}}, D::Cinnamon},
      {{{"XDG_CURRENT_DESKTOP", "MATE"}}, D::Mate},
      {{{"XDG_CURRENT_DESKTOP", "KDE"}, {"KDE_SESSION_VERSION", "6"}}, D::Kde},
      {{{"XDG_CURRENT_DESKTOP", "XFCE"}}, D::Xfce},
      {{{"XDG_CURRENT_DESKTOP", "LXQt"}}, D::Lxqt},
      {{{"XDG_CURRENT_DESKTOP", "LXDE"}}, D::Lxde},
      {{{"XDG_CURRENT_DESKTOP", "sway"}, {"WAYLAND_DISPLAY", "wayland-1"}}, D::Sway},
      // An unknown first entry gives way to a known later one.
      {{{"XDG_CURRENT_DESKTOP", "Hyprland:KDE"}}, D::Kde},
      // Then DESKTOP_SESSION, by name or session file path.
      {{{"DESKTOP_SESSION", "plasmawayland"}}, D::Kde},
      {{{"DESKTOP_SESSION", "xubuntu"}}, D::Xfce},
      {{{"DESKTOP_SESSION", "LXDE-pi"}}, D::Lxde},
      {{{"DESKTOP_SESSION", "/usr/share/xsessions/cinnamon"}}, D::Cinnamon},
      {{{"XDG_CURRENT_DESKTOP", "i3"}, {"DESKTOP_SESSION", "mate"}}, D::Mate},
      // Then the display servers.
      {{{"SWAYSOCK", "/run/user/1000/sway-ipc.sock"}, {"WAYLAND_DISPLAY", "wayland-1"}}, D::Sway},
      {{{"XDG_CURRENT_DESKTOP", "Hyprland"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}},
       D::Portal},
      {{{"XDG_CURRENT_DESKTOP", "i3"}, {"DISPLAY", ":0"}}, D::X11},
      {{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"}}, D::Portal},
      {{{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}}, D::None},
      {{}, D::None},
      // MORVI_DESKTOP wins over everything; an unknown name is no backend.
      {{{"MORVI_DESKTOP", "xfce"}, {"XDG_CURRENT_DESKTOP", "GNOME"}}, D::Xfce},
      {{{"MORVI_DESKTOP", "KDE"}}, D::Kde},
      {{{"MORVI_DESKTOP", "none"}, {"XDG_CURRENT_DESKTOP", "GNOME"}}, D::None},
      {{{"MORVI_DESKTOP", "windows"}, {"XDG_CURRENT_DESKTOP", "GNOME"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    DesktopEnvironment env;
    env.vars = c.vars;
    std::string shown;
    for (const auto& [name, value] : c.vars) shown += name + "=" + value + " ";
    EXPECT_EQ(DesktopFromEnvironment(env), c.expected) << shown;
  }
}

TEST(DesktopChoice, AnX11SessionWithoutFehOrXwallpaperUsesThePortal) {
  test::FakeDesktop desk;
  DesktopEnvironment env = desk.Env("");
  env.vars["DISPLAY"] = ":0";
  EXPECT_EQ(ChooseWallpaperBackend(env)->Desktop(), WallpaperDesktop::Portal);
  desk.AddFake("xwallpaper");
  EXPECT_EQ(ChooseWallpaperBackend(env)->Desktop(), WallpaperDesktop::X11);
  // Asked for by name, x11 stays x11 and reports the missing tool.
  test::FakeDesktop bare;
  EXPECT_EQ(ChooseWallpaperBackend(bare.Env("x11"))->Desktop(), WallpaperDesktop::X11);
}

TEST(DesktopChoice, EveryNameRoundTrips) {
  for (auto d : {WallpaperDesktop::None, WallpaperDesktop::Gnome, WallpaperDesktop::Cinnamon,
                 WallpaperDesktop::Mate, WallpaperDesktop::Kde, WallpaperDesktop::Xfce,
                 WallpaperDesktop::Lxqt, WallpaperDesktop::Lxde, WallpaperDesktop::Sway,
                 WallpaperDesktop::X11, WallpaperDesktop::Portal}) {
    EXPECT_EQ(DesktopFromName(DesktopName(d)), d);
    EXPECT_EQ(MakeWallpaperBackend(d, DesktopEnvironment{})->Desktop(), d);
  }
}

// Every desktop the program knows, from its own list: a desktop added later is covered too.
TEST(DesktopChoice, EveryListedNameNamesItsOwnDesktopOnce) {
  const std::vector<std::string_view> names = DesktopNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "none");
  std::set<std::string_view> seen;
  std::set<WallpaperDesktop> desktops;
  for (std::string_view name : names) {
    SCOPED_TRACE(std::string(name));
    EXPECT_TRUE(seen.insert(name).second);
    const std::optional<WallpaperDesktop> desktop = DesktopFromName(name);
    ASSERT_TRUE(desktop.has_value());
    EXPECT_TRUE(desktops.insert(*desktop).second);
    EXPECT_EQ(DesktopName(*desktop), name);
    EXPECT_EQ(MakeWallpaperBackend(*desktop, DesktopEnvironment{})->Desktop(), *desktop);
  }
}

TEST(DesktopEnvironment, FromProcessCopiesTheEnvironmentAndFindsTheDataFolder) {
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* oldDataHome = std::getenv("XDG_DATA_HOME");
  const std::string savedDataHome = oldDataHome ? oldDataHome : "";
  ::setenv("MORVI_TEST_VALUE", "a=b c", 1);

  ::setenv("XDG_DATA_HOME", "/somewhere/data", 1);
  DesktopEnvironment env = DesktopEnvironment::FromProcess();
  EXPECT_EQ(env.Get("MORVI_TEST_VALUE"), "a=b c");
  EXPECT_EQ(env.Get("MORVI_NOT_SET_ANYWHERE"), "");
  EXPECT_EQ(env.dataFolder, "/somewhere/data/morvi");

  // A relative XDG_DATA_HOME does not count.
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  EXPECT_EQ(DesktopEnvironment::FromProcess().dataFolder,
            std::filesystem::path(home) / ".local/share/morvi");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(DesktopEnvironment::FromProcess().dataFolder,
            std::filesystem::path(home) / ".local/share/morvi");

  ::unsetenv("MORVI_TEST_VALUE");
  if (oldDataHome) ::setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
}

}  // namespace
}  // namespace morvi
