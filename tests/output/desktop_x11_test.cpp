// Other X11 window managers: the real feh on an Xvfb server of the test's own.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include "output/desktop_linux.h"
#include "output/monitor_query.h"
#include "output/process_run.h"
#include "tests/output/desktop/desktop_fixture.h"
#include "tests/output/desktop/dummy_xserver.h"

namespace morvi {
namespace {

constexpr const char* kSystemPath = "/usr/bin:/bin";

class X11WallpaperOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xprop", "feh"})
      if (FindTool(tool, kSystemPath).empty())
        GTEST_SKIP() << tool << " is not installed (Debian packages xvfb, x11-utils, feh)";
    // -displayfd: Xvfb picks a free display and writes its number once it accepts clients;
    // -noreset: the server keeps the root window's properties when feh disconnects.
    QProcessEnvironment environment;
    environment.insert("PATH", kSystemPath);
    environment.insert("HOME", QString::fromStdString(desk_.home().string()));
    xvfb_.setProcessEnvironment(environment);
    xvfb_.start(QString::fromStdString(FindTool("Xvfb", kSystemPath).string()),
                {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "64x48x24"});
    if (!xvfb_.waitForStarted(5000)) GTEST_SKIP() << "Xvfb could not be started";
    while (!xvfb_.canReadLine() && xvfb_.waitForReadyRead(10000)) {
    }
    const QByteArray display = xvfb_.readLine().trimmed();
    if (display.isEmpty())
      GTEST_SKIP() << "Xvfb did not start: " << xvfb_.readAllStandardError().toStdString();
    env_ = desk_.Env("", kSystemPath);
    env_.vars["DISPLAY"] = ":" + display.toStdString();
  }
  void TearDown() override {
    if (xvfb_.state() != QProcess::NotRunning) {
      xvfb_.kill();
      xvfb_.waitForFinished(5000);
    }
  }
  std::string RootPixmap() const {
    const ProcessRun run = RunTool(FindTool("xprop", kSystemPath), {"-root", "_XROOTPMAP_ID"},
                                   env_.vars, std::chrono::milliseconds(5000));
    EXPECT_TRUE(run.Succeeded()) << run.err;
    return run.out;
  }

  test::FakeDesktop desk_;
  DesktopEnvironment env_;
  QProcess xvfb_;
};

TEST_F(X11WallpaperOnXvfb, FehSetsTheRootPixmapCentredAndRemembersIt) {
  const std::string before = RootPixmap();
  EXPECT_EQ(before.find("pixmap id"), std::string::npos) << before;

  // No desktop named: DISPLAY and feh on the PATH choose this backend.
  const WallpaperResult result = SetWallpaper(desk_.picture().string(), env_);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.backend, "x11");
  const std::string first = RootPixmap();
  EXPECT_NE(first.find("_XROOTPMAP_ID(PIXMAP): pixmap id # 0x"), std::string::npos) << first;

  // feh's ~/.fehbg (in the temporary home) restores the same at the next login.
  const auto copies = desk_.Copies();
  ASSERT_EQ(copies.size(), 1u);
  const std::string fehbg = test::ReadFile(desk_.home() / ".fehbg");
  EXPECT_NE(fehbg.find("--bg-center"), std::string::npos) << fehbg;
  EXPECT_NE(fehbg.find("morvi-"), std::string::npos) << fehbg;
  EXPECT_NE(fehbg.find(copies[0].filename().string()), std::string::npos) << fehbg;

  test::WriteSmallBmp(desk_.picture(), 9);
  ASSERT_TRUE(SetWallpaper(desk_.picture().string(), env_).ok);
  const std::string second = RootPixmap();
  EXPECT_NE(second, first);
  EXPECT_NE(second.find("pixmap id # 0x"), std::string::npos) << second;
  EXPECT_EQ(desk_.Copies().size(), 1u);
}

// ~/.fehbg is read as feh writes it (a quote in the path as '"'"'): Morvi's own picture is
// known for its own whatever the folder's name, on one monitor or several.
TEST_F(X11WallpaperOnXvfb, FehbgIsReadAsFehQuotesItForAwkwardNames) {
  const std::vector<std::string> names{"it's",       "'\"'\"'",   "say \"q\"",       "back\\slash",
                                       "$HOME `id`", "tab\there", test::kAwkwardName};
  for (const std::string& name : names) {
    const test::FakeDesktop desk(name);
    DesktopEnvironment env = desk.Env("", kSystemPath);
    env.vars["DISPLAY"] = env_.vars.at("DISPLAY");
    ASSERT_TRUE(SetWallpaper(desk.picture().string(), env).ok) << name;
    const auto copies = desk.Copies();
    ASSERT_EQ(copies.size(), 1u);
    WallpaperState state = ReadWallpaperState(env);
    EXPECT_EQ(state.owner, WallpaperOwner::Morvi) << name << "\n"
                                                  << test::ReadFile(desk.home() / ".fehbg");
    EXPECT_EQ(state.shown, copies[0].string()) << name;

    // Two monitors: both pictures are Morvi's; the user's picture on one makes it theirs.
    const std::filesystem::path second = desk.root() / name / "second.bmp";
    test::WriteSmallBmp(second, 4);
    ASSERT_TRUE(SetMonitorWallpapers(
                    {{{"", 0, 0, 64, 48}, desk.picture()}, {{"", 64, 0, 64, 48}, second}}, "", env)
                    .ok);
    EXPECT_EQ(ReadWallpaperState(env).owner, WallpaperOwner::Morvi) << name;
    const std::filesystem::path theirs = desk.root() / name / "theirs.bmp";
    test::WriteSmallBmp(theirs, 5);
    const ProcessRun feh =
        RunTool(FindTool("feh", kSystemPath),
                {"--bg-center", "--", desk.Copies()[0].string(), theirs.string()}, env.vars,
                std::chrono::milliseconds(10000));
    ASSERT_TRUE(feh.Succeeded()) << feh.err;
    state = ReadWallpaperState(env);
    EXPECT_EQ(state.owner, WallpaperOwner::User) << name;
  }
}

// A home and data folder whose names are not UTF-8: feh takes the path as its bytes and
// writes them into ~/.fehbg, which is read back as the same bytes.
TEST_F(X11WallpaperOnXvfb, FehTakesANameThatIsNotUtf8AsItsBytes) {
  const test::FakeDesktop bytes(test::kNonUtf8Name, test::kNonUtf8Name);
  const DesktopEnvironment env = test::WithHomeOf(env_, bytes);
  const WallpaperResult result = SetWallpaper(bytes.picture().string(), env);
  ASSERT_TRUE(result.ok) << result.reason;
  const auto copies = bytes.Copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_NE(RootPixmap().find("pixmap id # 0x"), std::string::npos);
  const WallpaperState state = ReadWallpaperState(env);
  EXPECT_EQ(state.owner, WallpaperOwner::Morvi);
  EXPECT_EQ(state.shown, copies[0].string());
}

TEST_F(X11WallpaperOnXvfb, FehFailingOnABrokenPictureIsReported) {
  test::WriteFile(desk_.picture(), "BM not really a bitmap");
  const WallpaperResult result = SetWallpaper(desk_.picture().string(), env_);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.reason.rfind("feh exited with status", 0), 0u) << result.reason;
  EXPECT_TRUE(desk_.Copies().empty());
}

// The real feh and xrandr on an X server with real RandR outputs (Xorg's dummy driver): a
// mirrored pair and a portrait monitor beside them. Each output shows the picture of its own
// rectangle: the mirror the primary's, the portrait one its own over its whole height (not a
// band of the primary's picture, as when the mirror was dropped from feh's list).
TEST(FehOnRealOutputs, MirroredAndPortraitMonitorsShowTheirOwnPictures) {
  if (FindTool("feh", kSystemPath).empty()) GTEST_SKIP() << "feh is not installed";
  const test::DummyXServer x({{320, 200, 0, 0}, {320, 200, 0, 0}, {200, 320, 320, 0}});
  if (!x.running()) GTEST_SKIP() << x.error();
  test::FakeDesktop desk;
  DesktopEnvironment env = desk.Env("", kSystemPath);
  env.vars["DISPLAY"] = x.display();

  // What the window and morvi-cli take for the monitors: every output, primary first, the
  // mirror with the rectangle it shares.
  const MonitorLayout monitors = DesktopMonitors(env);
  ASSERT_EQ(MonitorListText(monitors), "320x200+0+0,320x200+0+0,200x320+320+0");

  // A drop makes each monitor the picture of its rectangle: the mirror's is the primary's.
  const std::uint32_t colours[] = {0xC02010, 0xC02010, 0x1060E0};
  std::vector<MonitorFile> pictures;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    QImage image(monitors[i].width, monitors[i].height, QImage::Format_RGB32);
    image.fill(colours[i]);
    const std::filesystem::path file = desk.root() / ("m" + std::to_string(i) + ".bmp");
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
    pictures.push_back({monitors[i], file});
  }
  const WallpaperResult result = SetMonitorWallpapers(pictures, "", env);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.backend, "x11");
  struct Probe {
    int x, y;
    std::uint32_t colour;
  };
  for (const Probe& p :
       {Probe{5, 5, colours[0]}, Probe{314, 194, colours[0]}, Probe{325, 5, colours[2]},
        Probe{420, 260, colours[2]}, Probe{514, 314, colours[2]}}) {
    EXPECT_EQ(x.PixelOnceShown(p.x, p.y, p.colour), p.colour) << p.x << "," << p.y;
  }
}

}  // namespace
}  // namespace morvi
