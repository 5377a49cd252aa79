// Living with the wallpaper, against real desktop components: morvi-cli refresh keeps the
// user's own choice, and puts Morvi's picture back after a login on desktops that forget it.
// GNOME's settings through gsettings with its keyfile backend, a real headless sway whose
// sessions end and begin again, and feh and xwallpaper on X servers started afresh.

#include <gtest/gtest.h>

#include <QColor>
#include <QProcess>
#include <QProcessEnvironment>

#include "output/process_run.h"
#include "output/root_picture.h"
#include "profiles/last_picture.h"
#include "profiles/wallpaper_record.h"
#include "tests/app/app_test_support.h"
#include "tests/cli/cli_fixture.h"
#include "tests/output/desktop/headless_sway.h"

namespace morvi::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::chrono::year_month_day kApril{2027y / std::chrono::April / 15d};
constexpr const char* kSystemPath = "/usr/bin:/bin";

class OwnershipTest : public ::testing::Test {
 protected:
  void SetUp() override { WritePicture(sky(), 40, 30, QColor(30, 90, 160), "BMP"); }
  fs::path sky() const { return tree.pictures() / "sky.bmp"; }
  fs::path output() const { return tree.documents() / "morvi.bmp"; }
  DropOutcome Drop(const std::vector<std::string>& env) {
    const DesktopEnvironment desktop = tree.Desktop(env);
    WindowDrop drop;
    drop.picture = sky().string();
    drop.style = tree.smallStyle().string();
    drop.wallpaper = true;
    drop.desktop = &desktop;
    return DropOnTheWindow(tree, drop, kApril);
  }
  WallpaperRecord Noted(const std::string& desktop) const {
    return LoadWallpaperRecord(tree.settings(), desktop);
  }
  InstalledCli tree;
};

// GNOME keeps its wallpaper; what it shows is read back from its settings.
class GnomeOwnership : public OwnershipTest {
 protected:
  void SetUp() override {
    OwnershipTest::SetUp();
    if (!tree.AddReal("gsettings")) GTEST_SKIP() << "gsettings is not installed (libglib2.0-bin)";
  }
  std::vector<std::string> Env() const {
    return {"MORVI_DESKTOP=gnome", "GSETTINGS_BACKEND=keyfile"};
  }
  ProcessRun Gsettings(std::vector<std::string> args) const {
    return RunTool(FindTool("gsettings", kSystemPath), args, tree.Desktop(Env()).vars, 10s);
  }
  std::string Get(const std::string& key) const {
    std::string value = Gsettings({"get", "org.gnome.desktop.background", key}).out;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
};

TEST_F(GnomeOwnership, TheUsersChoiceStaysUntilTheNextDropTakesItBack) {
  ASSERT_EQ(Drop(Env()).status, DropStatus::Done);
  ASSERT_NE(Get("picture-uri").find("/wallpaper/gnome/morvi-"), std::string::npos);
  EXPECT_EQ(Noted("gnome"), (WallpaperRecord{true, false, ""}));

  // The user picks a picture of their own, zoomed.
  const std::string theirs = "'file:///usr/share/backgrounds/theirs.png'";
  ASSERT_TRUE(
      Gsettings({"set", "org.gnome.desktop.background", "picture-uri", theirs}).Succeeded());
  ASSERT_TRUE(
      Gsettings({"set", "org.gnome.desktop.background", "picture-options", "zoom"}).Succeeded());

  // The new month: the Documents picture is made again, the wallpaper and its mode stay.
  const std::string before = ReadFile(output());
  const CliResult may = tree.Run({"refresh", "--today", "2027-05-02"}, Env());
  ASSERT_EQ(may.code, 0) << may.err;
  EXPECT_NE(ReadFile(output()), before);
  EXPECT_EQ(LoadLastPicture(tree.settings()).record.Month, 2027y / std::chrono::May);
  EXPECT_EQ(Get("picture-uri"), theirs);
  EXPECT_EQ(Get("picture-options"), "'zoom'");
  EXPECT_EQ(Count(may.err, messages::kRefreshWallpaperLeftToUser), 1) << may.err;
  EXPECT_TRUE(Noted("gnome").userChose);

  // --force makes the picture again, and still leaves the user's wallpaper alone; the note
  // keeps it so even if the desktop's setting can no longer be read.
  const CliResult forced = tree.Run({"refresh", "--force", "--today", "2027-05-03"}, Env());
  ASSERT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(Get("picture-uri"), theirs);
  EXPECT_TRUE(Contains(forced.err, messages::kRefreshWallpaperLeftToUser)) << forced.err;

  // A drop with the wallpaper box ticked takes it back, and refresh follows it again.
  ASSERT_EQ(Drop(Env()).status, DropStatus::Done);
  const std::string ours = Get("picture-uri");
  EXPECT_NE(ours.find("/wallpaper/gnome/morvi-"), std::string::npos) << ours;
  EXPECT_EQ(Get("picture-options"), "'centered'");
  EXPECT_FALSE(Noted("gnome").userChose);
  const CliResult again = tree.Run({"refresh", "--today", "2027-06-01"}, Env());
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_NE(Get("picture-uri"), ours);
  EXPECT_NE(Get("picture-uri").find("/wallpaper/gnome/morvi-"), std::string::npos);
  EXPECT_FALSE(Contains(again.err, messages::kRefreshWallpaperLeftToUser)) << again.err;
}

// sway forgets its wallpaper when its session ends. Each HeadlessSway is one login.
class SwayLogins : public OwnershipTest {
 protected:
  void SetUp() override {
    OwnershipTest::SetUp();
    if (!tree.AddReal("swaymsg")) GTEST_SKIP() << "swaymsg is not installed (sway)";
    Login();
    if (!sway_->running()) GTEST_SKIP() << sway_->error();
    fs::create_directories(tree.wallpapers() / "sway");
    sway_->Share(tree.wallpapers() / "sway");
    sway_->Share(tree.documents());
  }
  void Login(const std::string& config = "") {
    sway_.reset();  // the previous session ends first
    sway_ =
        std::make_unique<HeadlessSway>(tree.root() / ("login" + std::to_string(++logins_)), config);
  }
  std::vector<std::string> Env() const {
    return {"MORVI_DESKTOP=sway", "SWAYSOCK=" + sway_->socket().string()};
  }
  std::unique_ptr<HeadlessSway> sway_;
  int logins_ = 0;
};

TEST_F(SwayLogins, TheLoginTimeRefreshPutsThePictureBackWithinTheMonth) {
  ASSERT_EQ(Drop(Env()).status, DropStatus::Done);
  const std::vector<std::string> first = sway_->Backgrounds();
  ASSERT_EQ(first.size() > 0, true);
  EXPECT_EQ(fs::path(first[0]).parent_path(), tree.wallpapers() / "sway");

  // The same session, the same month: nothing to do.
  const CliResult same = tree.Run({"refresh", "--today", "2027-04-20"}, Env());
  EXPECT_EQ(same.code, 0) << same.err;
  EXPECT_TRUE(Contains(same.err, messages::kRefreshUpToDate)) << same.err;

  for (int login = 0; login < 3; ++login) {
    SCOPED_TRACE("login " + std::to_string(login));
    Login();
    ASSERT_TRUE(sway_->running()) << sway_->error();
    EXPECT_TRUE(sway_->Backgrounds("", 300).empty());
    const CliResult back = tree.Run({"refresh", "--today", "2027-04-21"}, Env());
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_TRUE(Contains(back.err, messages::kRefreshWallpaperPutBack)) << back.err;
    const std::vector<std::string> shown = sway_->Backgrounds();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(fs::path(shown[0]).parent_path(), tree.wallpapers() / "sway");
    EXPECT_TRUE(ReadFile(shown[0]) == ReadFile(output()));
    EXPECT_EQ(LoadLastPicture(tree.settings()).record.Month, 2027y / std::chrono::April);
  }

  // The user sets a picture of their own: refresh leaves it, in this session and the next.
  const fs::path theirs = tree.root() / "theirs.bmp";
  WritePicture(theirs, 8, 8, QColor(0, 200, 0), "BMP");
  sway_->Share(theirs);
  const ProcessRun set =
      RunTool(FindTool("swaymsg", kSystemPath), {"output", "*", "bg", theirs.string(), "fill"},
              {{"SWAYSOCK", sway_->socket().string()}}, 10s);
  ASSERT_TRUE(set.Succeeded()) << set.out;
  ASSERT_EQ(sway_->Backgrounds(theirs.string()), std::vector<std::string>(2, theirs.string()));
  const CliResult left = tree.Run({"refresh", "--today", "2027-05-02"}, Env());
  ASSERT_EQ(left.code, 0) << left.err;
  EXPECT_TRUE(Contains(left.err, messages::kRefreshWallpaperLeftToUser)) << left.err;
  EXPECT_EQ(sway_->Backgrounds(theirs.string(), 300)[0], theirs.string());
  Login();
  const CliResult later = tree.Run({"refresh", "--today", "2027-05-03"}, Env());
  ASSERT_EQ(later.code, 0) << later.err;
  EXPECT_FALSE(Contains(later.err, messages::kRefreshWallpaperPutBack)) << later.err;
  EXPECT_TRUE(sway_->Backgrounds("", 300).empty());
}

// A "bg" line of the user's own configuration is their choice for every login.
TEST_F(SwayLogins, ABackgroundOfTheUsersOwnConfigurationIsKept) {
  ASSERT_EQ(Drop(Env()).status, DropStatus::Done);
  const fs::path theirs = tree.root() / "theirs.bmp";
  WritePicture(theirs, 8, 8, QColor(0, 200, 0), "BMP");
  Login("output * bg " + theirs.string() + " fill\n");
  ASSERT_TRUE(sway_->running()) << sway_->error();
  sway_->Share(theirs);
  const CliResult r = tree.Run({"refresh", "--today", "2027-04-21"}, Env());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Contains(r.err, messages::kRefreshWallpaperLeftToUser)) << r.err;
  EXPECT_TRUE(Noted("sway").userChose);
}

// An X server started afresh has no root picture: feh's and xwallpaper's wallpaper is gone.
class X11Logins : public OwnershipTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    OwnershipTest::SetUp();
    for (const char* tool : {"Xvfb", "xprop"})
      if (FindTool(tool, kSystemPath).empty())
        GTEST_SKIP() << tool << " is not installed (Debian packages xvfb, x11-utils)";
    if (!tree.AddReal(GetParam()) || !tree.AddReal("xprop"))
      GTEST_SKIP() << GetParam() << " is not installed";
    Login();
  }
  void TearDown() override { EndSession(); }
  void EndSession() {
    if (xvfb_.state() == QProcess::NotRunning) return;
    xvfb_.kill();
    xvfb_.waitForFinished(5000);
  }
  void Login() {
    EndSession();
    // -displayfd: Xvfb picks a free display and says which once it accepts clients.
    xvfb_.start(QString::fromStdString(FindTool("Xvfb", kSystemPath).string()),
                {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "64x48x24"});
    ASSERT_TRUE(xvfb_.waitForStarted(5000));
    while (!xvfb_.canReadLine() && xvfb_.waitForReadyRead(10000)) {
    }
    display_ = ":" + xvfb_.readLine().trimmed().toStdString();
    ASSERT_NE(display_, ":");
  }
  std::vector<std::string> Env() const { return {"MORVI_DESKTOP=x11", "DISPLAY=" + display_}; }
  bool RootPicture() const {
    const ProcessRun run = RunTool(FindTool("xprop", kSystemPath), {"-root", "_XROOTPMAP_ID"},
                                   {{"DISPLAY", display_}}, 5s);
    return Contains(run.out, "_XROOTPMAP_ID(PIXMAP)");
  }
  QProcess xvfb_;
  std::string display_;
};

TEST_P(X11Logins, TheLoginTimeRefreshPutsThePictureBack) {
  ASSERT_EQ(Drop(Env()).status, DropStatus::Done);
  ASSERT_TRUE(RootPicture());
  const CliResult same = tree.Run({"refresh", "--today", "2027-04-20"}, Env());
  EXPECT_EQ(same.code, 0) << same.err;
  EXPECT_TRUE(Contains(same.err, messages::kRefreshUpToDate)) << same.err;
  for (int login = 0; login < 2; ++login) {
    Login();
    ASSERT_FALSE(RootPicture());
    const CliResult back = tree.Run({"refresh", "--today", "2027-04-21"}, Env());
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_TRUE(Contains(back.err, messages::kRefreshWallpaperPutBack)) << back.err;
    EXPECT_TRUE(RootPicture());
  }
}

// xwallpaper names its picture nowhere, and the server may give a new picture the pixmap ID of
// the last: the pixels noted when Morvi set its own tell it from one the user set since.
TEST_P(X11Logins, ThePixelsTellTheUsersLaterPictureFromMorvis) {
  if (std::string_view(GetParam()) != "xwallpaper") GTEST_SKIP() << "feh names its files";
  ASSERT_EQ(Drop(Env()).status, DropStatus::Done);
  const std::string april = Noted("x11").fingerprint;
  EXPECT_EQ(april, RootPictureFingerprint(display_));
  ASSERT_EQ(april.size(), 64u);

  // Nothing changed: next month's picture takes its place, and is noted.
  const CliResult renewed = tree.Run({"refresh", "--today", "2027-05-01"}, Env());
  ASSERT_EQ(renewed.code, 0) << renewed.err;
  EXPECT_FALSE(Contains(renewed.err, messages::kRefreshWallpaperLeftToUser)) << renewed.err;
  const WallpaperRecord may = Noted("x11");
  EXPECT_FALSE(may.userChose);
  EXPECT_NE(may.fingerprint, april);
  EXPECT_EQ(may.fingerprint, RootPictureFingerprint(display_));

  // The user's own picture, set with xwallpaper: June's refresh leaves it.
  const fs::path theirs = tree.root() / "theirs.png";
  WritePicture(theirs, 16, 12, QColor(0, 200, 0), "PNG");
  const ProcessRun user = RunTool(FindTool("xwallpaper", kSystemPath),
                                  {"--center", theirs.string()}, {{"DISPLAY", display_}}, 10s);
  ASSERT_TRUE(user.Succeeded()) << user.err;
  const std::string shown = RootPictureFingerprint(display_);
  ASSERT_NE(shown, may.fingerprint);
  const CliResult kept = tree.Run({"refresh", "--today", "2027-06-01"}, Env());
  ASSERT_EQ(kept.code, 0) << kept.err;
  EXPECT_TRUE(Contains(kept.err, messages::kRefreshWallpaperLeftToUser)) << kept.err;
  EXPECT_TRUE(Noted("x11").userChose);
  EXPECT_EQ(RootPictureFingerprint(display_), shown);
}

INSTANTIATE_TEST_SUITE_P(Setters, X11Logins, ::testing::Values("feh", "xwallpaper"));

}  // namespace
}  // namespace morvi::test
