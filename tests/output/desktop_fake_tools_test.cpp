// Backends whose desktops cannot run in every test run (KDE: Plasma, which scripts/deps.sh
// leaves out; LXQt, LXDE, xwallpaper), and sway errors: fake tools on the PATH record the exact
// arguments each backend hands over.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <thread>

#include "output/desktop_linux.h"
#include "output/monitor_query.h"
#include "output/wallpaper_quoting.h"
#include "tests/output/desktop/desktop_fixture.h"

namespace morvi {
namespace {

using test::FakeDesktop;
using Args = std::vector<std::string>;

// The one copy a successful call left in the wallpaper folder.
std::filesystem::path OnlyCopy(const FakeDesktop& desk) {
  const auto copies = desk.Copies();
  EXPECT_EQ(copies.size(), 1u);
  return copies.empty() ? std::filesystem::path() : copies.front();
}

std::string LocalFileOfUri(const std::string& uri) {
  return QUrl::fromEncoded(QByteArray::fromStdString(uri), QUrl::StrictMode)
      .toLocalFile()
      .toStdString();
}

// The Image value in a Plasma script: writeConfig("Image", "<uri>").
std::string PlasmaImage(const std::string& script) {
  const std::string open = "d.writeConfig(\"Image\", \"";
  const auto begin = script.find(open);
  if (begin == std::string::npos) return {};
  const auto end = script.find("\");", begin + open.size());
  return script.substr(begin + open.size(), end - begin - open.size());
}

std::string PlasmaScriptFor(const std::string& uri) {
  return "var all = desktops(); for (var i = 0; i < all.length; i++) { var d = all[i];"
         " d.wallpaperPlugin = \"org.kde.image\";"
         " d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
         " d.writeConfig(\"Image\", \"" +
         uri + "\"); d.writeConfig(\"FillMode\", 6); } print(\"morvi-desktops: \" + all.length);";
}

// qdbus or dbus-send as they print plasmashell's reply to evaluateScript: what the script
// printed, here the count of `desktops` that took the picture.
void AddPlasmaCaller(const FakeDesktop& desk, const std::string& tool, int desktops = 1) {
  desk.AddFake(tool);
  const std::string printed = "morvi-desktops: " + std::to_string(desktops);
  desk.SetStdout(tool, tool == "qdbus" ? printed
                                       : "method return time=1.2 sender=:1.5 -> destination=:1.9"
                                         " serial=88 reply_serial=2\n   string \"" +
                                             printed + "\"");
}

// A plasmashell without desktops (its shell package did not load) or one that does not say is
// no success, and the copy in use stays.
TEST(KdeWallpaper, APlasmashellWithoutDesktopsIsAFailure) {
  for (const char* tool : {"qdbus", "dbus-send"}) {
    FakeDesktop desk;
    AddPlasmaCaller(desk, tool, 0);
    WallpaperResult result = SetWallpaper(desk.picture().string(), desk.Env("kde"));
    EXPECT_FALSE(result.ok) << tool;
    EXPECT_NE(result.reason.find("no desktop"), std::string::npos) << result.reason;
    EXPECT_TRUE(desk.Copies().empty());
    desk.SetStdout(tool, "");
    result = SetWallpaper(desk.picture().string(), desk.Env("kde"));
    EXPECT_FALSE(result.ok) << tool;
    EXPECT_NE(result.reason.find("did not say"), std::string::npos) << result.reason;
    AddPlasmaCaller(desk, tool, 12);
    EXPECT_TRUE(SetWallpaper(desk.picture().string(), desk.Env("kde")).ok) << tool;
  }
}

TEST(KdeWallpaper, EvaluatesOnePlasmaScriptThatCentresEveryDesktop) {
  FakeDesktop desk;
  AddPlasmaCaller(desk, "qdbus");
  AddPlasmaCaller(desk, "dbus-send");
  const WallpaperResult result = SetWallpaper(desk.picture().string(), desk.Env("kde"));
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.backend, "kde");
  const auto copy = OnlyCopy(desk);
  const auto calls = desk.Calls("qdbus");
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), 4u);
  EXPECT_EQ(Args(calls[0].begin(), calls[0].begin() + 3),
            (Args{"org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript"}));
  const std::string& script = calls[0][3];
  EXPECT_EQ(LocalFileOfUri(PlasmaImage(script)), copy.string());
  EXPECT_EQ(script, PlasmaScriptFor(PlasmaImage(script)));
  EXPECT_TRUE(desk.Calls("dbus-send").empty());
}

TEST(KdeWallpaper, FallsBackToDbusSendThenToPlasmasOwnTool) {
  {
    FakeDesktop desk;
    AddPlasmaCaller(desk, "dbus-send");
    desk.AddFake("plasma-apply-wallpaperimage");
    ASSERT_TRUE(SetWallpaper(desk.picture().string(), desk.Env("kde")).ok);
    const auto calls = desk.Calls("dbus-send");
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 6u);
    EXPECT_EQ(Args(calls[0].begin(), calls[0].begin() + 5),
              (Args{"--session", "--print-reply", "--dest=org.kde.plasmashell", "/PlasmaShell",
                    "org.kde.PlasmaShell.evaluateScript"}));
    ASSERT_EQ(calls[0][5].rfind("string:", 0), 0u);
    const std::string script = calls[0][5].substr(7);
    EXPECT_EQ(LocalFileOfUri(PlasmaImage(script)), OnlyCopy(desk).string());
    EXPECT_TRUE(desk.Calls("plasma-apply-wallpaperimage").empty());
  }
  {
    FakeDesktop desk;
    desk.AddFake("plasma-apply-wallpaperimage");
    ASSERT_TRUE(SetWallpaper(desk.picture().string(), desk.Env("kde")).ok);
    EXPECT_EQ(desk.Calls("plasma-apply-wallpaperimage"),
              (std::vector<Args>{{"--fill-mode", "pad", "--", OnlyCopy(desk).string()}}));
  }
}

TEST(KdeWallpaper, Plasma5sOwnToolGetsThePictureWithoutTheFillModeItDoesNotKnow) {
  // As in a Plasma 5 session, and where nothing says which Plasma it is.
  for (const bool session : {true, false}) {
    SCOPED_TRACE(session ? "KDE_SESSION_VERSION=5" : "no KDE_SESSION_VERSION");
    FakeDesktop desk;
    std::filesystem::create_symlink(
        test::FixturePath("output/desktop/fake_plasma5_apply_wallpaperimage.sh"),
        desk.fakeBin() / "plasma-apply-wallpaperimage");
    DesktopEnvironment env = desk.Env("kde");
    if (session) env.vars["KDE_SESSION_VERSION"] = "5";
    const WallpaperResult result = SetWallpaper(desk.picture().string(), env);
    ASSERT_TRUE(result.ok) << result.reason;
    const std::string copy = OnlyCopy(desk).string();
    std::vector<Args> calls{{"--", copy}};
    if (!session) calls.insert(calls.begin(), Args{"--fill-mode", "pad", "--", copy});
    EXPECT_EQ(desk.Calls("plasma-apply-wallpaperimage"), calls);
  }
  // Any other failure is reported as it is, without a second call.
  FakeDesktop desk;
  desk.AddFake("plasma-apply-wallpaperimage");
  desk.SetExit("plasma-apply-wallpaperimage", 255);
  desk.SetStderr("plasma-apply-wallpaperimage", "Not connected to D-Bus server");
  const WallpaperResult result = SetWallpaper(desk.picture().string(), desk.Env("kde"));
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.reason.find("Not connected to D-Bus server"), std::string::npos)
      << result.reason;
  EXPECT_EQ(desk.Calls("plasma-apply-wallpaperimage").size(), 1u);
}

TEST(SwayWallpaper, PathSurvivesSwaysParsingAndShellExpansion) {
  FakeDesktop desk(test::kAwkwardName);
  desk.AddFake("swaymsg");
  const WallpaperResult result = SetWallpaper(desk.picture().string(), desk.Env("sway"));
  ASSERT_TRUE(result.ok) << result.reason;
  const auto copy = OnlyCopy(desk);
  // The outputs are asked first (a picture of an output's size is shown "fill" there); the
  // fake knows none, so the picture is shown centred everywhere.
  auto calls = desk.Calls("swaymsg");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (Args{"-t", "get_outputs", "-r"}));
  calls.erase(calls.begin());
  ASSERT_EQ(calls[0].size(), 6u);
  EXPECT_EQ(calls[0][0], "--");
  EXPECT_EQ(calls[0][1], "output");
  EXPECT_EQ(calls[0][2], "*");
  EXPECT_EQ(calls[0][3], "bg");
  EXPECT_EQ(test::SwayParsedPath(calls[0][4]), copy.string()) << calls[0][4];
  EXPECT_EQ(calls[0][5], "center");
}

TEST(SwayWallpaper, ReportsSwaysErrorAndRefusesALineBreakPath) {
  {
    FakeDesktop desk(test::kAwkwardName);
    desk.AddFake("swaymsg");
    desk.SetExit("swaymsg", 2);
    desk.SetStdout("swaymsg", R"([ { "success": false, "error": "Unknown/invalid command" } ])");
    const WallpaperResult result = SetWallpaper(desk.picture().string(), desk.Env("sway"));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.reason.find("Unknown/invalid command"), std::string::npos) << result.reason;
    EXPECT_TRUE(desk.Copies().empty());
  }
  {
    FakeDesktop desk("line\nbreak");
    desk.AddFake("swaymsg");
    const WallpaperResult result = SetWallpaper(desk.picture().string(), desk.Env("sway"));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(desk.Calls("swaymsg").empty());
    EXPECT_TRUE(desk.Copies().empty());
  }
}

// With a desktop running (here: the fake itself, hanging under pcmanfm's name), a tool that
// does not come back is killed at the time limit.
TEST(PcmanfmWallpaper, HangingPcmanfmIsKilledAfterTheTimeLimit) {
  FakeDesktop desk;
  desk.AddFake("pcmanfm");
  desk.SetHang("pcmanfm");  // ignores SIGTERM
  DesktopEnvironment env = desk.Env("lxde");
  env.vars["DISPLAY"] = ":97";  // the desktop is found on the display it runs on
  QProcess running;
  QProcessEnvironment vars;
  for (const auto& [name, value] : env.vars)
    vars.insert(QString::fromStdString(name), QString::fromStdString(value));
  running.setProcessEnvironment(vars);
  running.start(QString::fromStdString((desk.fakeBin() / "pcmanfm").string()),
                {"--desktop", "--profile", "LXDE"});
  ASSERT_TRUE(running.waitForStarted(5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  env.toolTimeout = std::chrono::milliseconds(300);
  const auto start = std::chrono::steady_clock::now();
  const WallpaperResult result = SetWallpaper(desk.picture().string(), env);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.reason.find("pcmanfm did not answer"), std::string::npos) << result.reason;
  EXPECT_LT(elapsed, test::kHangDeadline);
  EXPECT_TRUE(desk.Copies().empty());
  running.kill();
  running.waitForFinished(5000);
}

TEST(X11Wallpaper, FehCentresTheCopy) {
  FakeDesktop desk;
  desk.AddFake("feh");
  desk.AddFake("xwallpaper");
  ASSERT_TRUE(SetWallpaper(desk.picture().string(), desk.Env("x11")).ok);
  EXPECT_EQ(desk.Calls("feh"), (std::vector<Args>{{"--bg-center", "--", OnlyCopy(desk).string()}}));
  EXPECT_TRUE(desk.Calls("xwallpaper").empty());
}

TEST(X11Wallpaper, XwallpaperGetsAPngSinceItCannotReadBmp) {
  FakeDesktop desk;
  desk.AddFake("xwallpaper");
  const WallpaperResult result = SetWallpaper(desk.picture().string(), desk.Env("x11"));
  ASSERT_TRUE(result.ok) << result.reason;
  const auto copy = OnlyCopy(desk);
  EXPECT_EQ(copy.extension(), ".png");
  EXPECT_EQ(desk.Calls("xwallpaper"), (std::vector<Args>{{"--center", copy.string()}}));
  const QImage png(QString::fromStdString(copy.string()), "PNG");
  const QImage bmp(QString::fromStdString(desk.picture().string()), "BMP");
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), bmp.convertToFormat(QImage::Format_RGB32));
}

TEST(WallpaperCopies, EachCallHandsOverAFreshNameAndRemovesTheOldCopy) {
  FakeDesktop desk;
  desk.AddFake("feh");
  const DesktopEnvironment env = desk.Env("x11");
  ASSERT_TRUE(SetWallpaper(desk.picture().string(), env).ok);
  const auto first = OnlyCopy(desk);
  test::WriteSmallBmp(desk.picture(), 5);  // the next drop rewrites the same file
  ASSERT_TRUE(SetWallpaper(desk.picture().string(), env).ok);
  const auto second = OnlyCopy(desk);
  EXPECT_NE(first, second);
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_EQ(test::ReadFile(second), test::ReadFile(desk.picture()));
  EXPECT_EQ(second.parent_path(), desk.dataFolder() / "wallpaper" / "x11");
  const auto calls = desk.Calls("feh");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0][2], first.string());
  EXPECT_EQ(calls[1][2], second.string());
}

// Two desktops of one user (logged in one after the other, or side by side) each keep the
// copy they show: setting one never removes the other's.
TEST(WallpaperCopies, EachDesktopKeepsItsOwnCopy) {
  FakeDesktop desk;
  AddPlasmaCaller(desk, "qdbus");
  desk.AddFake("feh");
  ASSERT_TRUE(SetWallpaper(desk.picture().string(), desk.Env("kde")).ok);
  const auto kde = OnlyCopy(desk);
  ASSERT_TRUE(SetWallpaper(desk.picture().string(), desk.Env("x11")).ok);
  ASSERT_TRUE(SetWallpaper(desk.picture().string(), desk.Env("x11")).ok);
  const auto copies = desk.Copies();
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_NE(std::find(copies.begin(), copies.end(), kde), copies.end());
  const auto feh = desk.Calls("feh");
  ASSERT_EQ(feh.size(), 2u);
  EXPECT_NE(std::find(copies.begin(), copies.end(), feh[1][2]), copies.end());
  EXPECT_FALSE(std::filesystem::exists(feh[0][2]));
}

// Plasma's saved applet configuration tells whose picture each desktop shows.
TEST(KdeWallpaper, TheOwnerIsReadFromPlasmasSavedConfiguration) {
  FakeDesktop desk;
  AddPlasmaCaller(desk, "qdbus");
  const DesktopEnvironment env = desk.Env("kde");
  EXPECT_EQ(ReadWallpaperState(env).owner, WallpaperOwner::Unknown);  // nothing saved yet
  ASSERT_TRUE(SetWallpaper(desk.picture().string(), env).ok);
  const std::string copy = OnlyCopy(desk).string();
  const auto applets = desk.home() / ".config" / "plasma-org.kde.plasma.desktop-appletsrc";
  auto save = [&](const std::string& second) {
    test::WriteFile(
        applets,
        "[Containments][1]\nwallpaperplugin=org.kde.image\n\n"
        "[Containments][1][Wallpaper][org.kde.image][General]\nFillMode=6\nImage=" +
            FileUri(copy) +
            "\n\n[Containments][7][Wallpaper][org.kde.image][General]\nImage=" + second + "\n");
  };
  save(FileUri(copy));
  EXPECT_EQ(ReadWallpaperState(env).owner, WallpaperOwner::Morvi);
  save("/usr/share/wallpapers/Next/contents/images/1920x1080.png");  // one screen changed
  const WallpaperState theirs = ReadWallpaperState(env);
  EXPECT_EQ(theirs.owner, WallpaperOwner::User);
  EXPECT_EQ(theirs.shown, "/usr/share/wallpapers/Next/contents/images/1920x1080.png");
}

TEST(WallpaperCopies, AFailedCallKeepsTheWallpaperInUse) {
  FakeDesktop desk;
  AddPlasmaCaller(desk, "qdbus");
  const DesktopEnvironment env = desk.Env("kde");
  ASSERT_TRUE(SetWallpaper(desk.picture().string(), env).ok);
  const auto inUse = OnlyCopy(desk);
  desk.SetExit("qdbus", 1);
  desk.SetStderr("qdbus", "Error: org.freedesktop.DBus.Error.ServiceUnknown\nmore");
  const WallpaperResult result = SetWallpaper(desk.picture().string(), env);
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.unsupported);
  EXPECT_EQ(result.reason,
            "qdbus exited with status 1: Error: org.freedesktop.DBus.Error.ServiceUnknown");
  EXPECT_EQ(desk.Copies(), std::vector<std::filesystem::path>{inUse});
}

TEST(WallpaperFailures, NothingRunsForAMissingPictureOrAnUnknownDesktop) {
  FakeDesktop desk;
  for (const char* tool : {"qdbus", "gsettings", "pcmanfm-qt", "swaymsg", "feh", "gdbus"})
    desk.AddFake(tool);
  struct Case {
    std::string desktop;
    std::string file;
    bool unsupported;
    std::string reasonHas;
  };
  const std::string missing = (desk.root() / "nothing.bmp").string();
  const std::vector<Case> cases{
      {"kde", missing, false, missing},
      {"gnome", "", false, "does not exist"},
      {"x11", desk.root().string(), false, "does not exist"},  // a folder
      {"none", desk.picture().string(), true, "MORVI_DESKTOP=none turns setting the wallpaper off"},
      {"amiga", desk.picture().string(), true, "MORVI_DESKTOP names no wallpaper backend: amiga"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktop + " " + c.file);
    const WallpaperResult result = SetWallpaper(c.file, desk.Env(c.desktop));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.unsupported, c.unsupported);
    EXPECT_NE(result.reason.find(c.reasonHas), std::string::npos) << result.reason;
  }
  for (const char* tool : {"qdbus", "gsettings", "pcmanfm-qt", "swaymsg", "feh", "gdbus"})
    EXPECT_TRUE(desk.Calls(tool).empty()) << tool;
  EXPECT_TRUE(desk.Copies().empty());
}

TEST(WallpaperFailures, AMissingToolIsReportedByName) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"gnome", "gsettings is not installed"},
      {"kde", "neither qdbus, dbus-send nor plasma-apply-wallpaperimage is installed"},
      {"xfce", "xfconf-query is not installed"},
      {"lxqt", "pcmanfm-qt is not installed"},
      {"lxde", "pcmanfm is not installed"},
      {"sway", "swaymsg is not installed"},
      {"x11", "neither feh nor xwallpaper is installed"},
  };
  for (const auto& [desktop, reason] : cases) {
    SCOPED_TRACE(desktop);
    FakeDesktop desk;  // nothing on its PATH
    const WallpaperResult result = SetWallpaper(desk.picture().string(), desk.Env(desktop));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.backend, desktop);
    EXPECT_EQ(result.reason, reason);
    EXPECT_TRUE(desk.Copies().empty());
  }
}

}  // namespace
}  // namespace morvi

namespace morvi {
namespace {

using test::FakeDesktop;

// A mirrored pair and two more, as XRandR lists them (the Xvfb here ignores --setmonitor, so
// xrandr is faked with the real one's output): feh gets one file per Xinerama screen, the
// mirror its rectangle's picture, so that no later screen shows another's.
TEST(MonitorWallpapers, FehGetsAFileForEveryScreenMirrorsIncluded) {
  FakeDesktop desk;
  desk.AddFake("feh");
  desk.AddFake("xrandr");
  desk.SetStdout("xrandr",
                 "Monitors: 4\n"
                 " 0: +*DP-1 1920/530x1080/300+0+0  DP-1\n"
                 " 1: +HDMI-1 1920/530x1080/300+0+0  HDMI-1\n"
                 " 2: +DP-2 1080/300x1920/530+1920+0  DP-2\n"
                 " 3: +DP-3 1280/340x1024/270+3000+0  DP-3\n");
  DesktopEnvironment env = desk.Env("x11");
  env.vars["DISPLAY"] = ":97";
  std::vector<MonitorFile> pictures;
  const MonitorLayout monitors{
      {"DP-1", 0, 0, 1920, 1080}, {"DP-2", 1920, 0, 1080, 1920}, {"DP-3", 3000, 0, 1280, 1024}};
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const std::filesystem::path file = desk.root() / ("m" + std::to_string(i) + ".bmp");
    test::WriteSmallBmp(file, static_cast<int>(i) + 3);
    pictures.push_back({monitors[i], file});
  }
  ASSERT_TRUE(SetMonitorWallpapers(pictures, "", env).ok);
  const auto calls = desk.Calls("feh");
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), 6u);
  for (const auto& [arg, picture] :
       std::vector<std::pair<std::size_t, std::size_t>>{{2, 0}, {3, 0}, {4, 1}, {5, 2}})
    EXPECT_EQ(test::ReadFile(calls[0][arg]), test::ReadFile(pictures[picture].file)) << arg;
  EXPECT_EQ(desk.Copies().size(), 3u);
}

// Two monitors on desktops that cannot run here: feh and xwallpaper take a file per screen,
// Plasma's script a picture per screen; the monitors' list comes from xrandr.
TEST(MonitorWallpapers, FehXwallpaperAndPlasmaGetAPicturePerMonitor) {
  const auto pictures = [](const FakeDesktop& desk) {
    test::WriteSmallBmp(desk.root() / "b.bmp", 2);
    return std::vector<MonitorFile>{{{"DP-1", 0, 0, 1920, 1080}, desk.picture()},
                                    {{"DP-2", 1920, 0, 1080, 1920}, desk.root() / "b.bmp"}};
  };
  {
    FakeDesktop desk;
    desk.AddFake("feh");
    const WallpaperResult fed = SetMonitorWallpapers(pictures(desk), "", desk.Env("x11"));
    ASSERT_TRUE(fed.ok) << fed.reason;
    const auto calls = desk.Calls("feh");
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 4u);
    EXPECT_EQ(calls[0][0], "--bg-center");
    EXPECT_EQ(test::ReadFile(calls[0][2]), test::ReadFile(desk.picture()));
    EXPECT_EQ(test::ReadFile(calls[0][3]), test::ReadFile(desk.root() / "b.bmp"));
    EXPECT_EQ(desk.Copies().size(), 2u);
  }
  {
    FakeDesktop desk;
    AddPlasmaCaller(desk, "qdbus");
    ASSERT_TRUE(SetMonitorWallpapers(pictures(desk), "", desk.Env("kde")).ok);
    const auto calls = desk.Calls("qdbus");
    ASSERT_EQ(calls.size(), 1u);
    const std::string& script = calls[0][3];
    for (const auto& copy : desk.Copies())
      EXPECT_NE(script.find(QUrl::fromLocalFile(QString::fromStdString(copy.string()))
                                .toString(QUrl::FullyEncoded)
                                .toStdString()),
                std::string::npos)
          << script;
    EXPECT_NE(script.find("{x: 1920, y: 0, uri: "), std::string::npos) << script;
  }
}

TEST(MonitorWallpapers, XrandrsMonitorsAreTheDesktopsList) {
  FakeDesktop desk;
  desk.AddFake("xrandr");
  desk.SetStdout("xrandr",
                 "Monitors: 2\n 0: +*DP-1 1920/530x1080/300+0+0  DP-1\n"
                 " 1: +DP-2 1080/300x1920/530+1920+0  DP-2\n");
  DesktopEnvironment env = desk.Env("x11");
  env.vars["DISPLAY"] = ":9";
  EXPECT_EQ(DesktopMonitors(env),
            (MonitorLayout{{"DP-1", 0, 0, 1920, 1080}, {"DP-2", 1920, 0, 1080, 1920}}));
  EXPECT_EQ(desk.Calls("xrandr"), (std::vector<std::vector<std::string>>{{"--listmonitors"}}));
  env.vars.erase("DISPLAY");
  EXPECT_TRUE(DesktopMonitors(env).empty());
}

}  // namespace
}  // namespace morvi
