// KDE Plasma 5 against the real plasmashell, on an X server of the test's own with two RandR
// outputs (Xorg's dummy driver) and a session bus of the test's own: each screen's desktop
// takes and shows the picture of its monitor, and a plasmashell whose shell did not load (no
// activity manager) takes nothing and is a failure. Skipped where Plasma is not installed (Debian
// packages plasma-workspace, plasma-desktop; not in scripts/deps.sh for their size).

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "output/desktop.h"
#include "output/process_run.h"
#include "output/wallpaper_quoting.h"
#include "tests/output/desktop/desktop_fixture.h"
#include "tests/output/desktop/dummy_xserver.h"

namespace morvi {
namespace {

constexpr const char* kSystemPath = "/usr/bin:/bin";
// The desktop shell package: without it plasmashell has no desktops at all.
constexpr const char* kDesktopShell = "/usr/share/plasma/shells/org.kde.plasma.desktop";

// Two monitors side by side, of different sizes, the left one the primary.
const std::vector<test::XOutput> kOutputs{{1920, 1080, 0, 0}, {1280, 1024, 1920, 0}};

// Each run with one tool on Morvi's PATH: qdbus, dbus-send (taken where there is no qdbus), or
// only Plasma's own plasma-apply-wallpaperimage, which says it set the picture also where no
// desktop took it, so that Morvi then calls plasmashell itself. Each reply is read for the
// number of desktops that took the picture.
class PlasmaOnTwoScreens : public ::testing::TestWithParam<const char*> {
 protected:
  // With `activities`, the bus can start the activity manager, which the shell needs to load.
  void Start(bool activities) {
    for (const char* tool : {"plasmashell", "qdbus", "kactivitymanagerd", GetParam()})
      if (FindTool(tool, kSystemPath + std::string(":/usr/lib/x86_64-linux-gnu/libexec")).empty())
        GTEST_SKIP() << tool
                     << " is not installed (Debian packages plasma-workspace, qdbus-qt5, dbus-bin)";
    if (!std::filesystem::exists(kDesktopShell))
      GTEST_SKIP() << "Plasma's desktop shell is not installed (Debian package plasma-desktop)";
    x_ = std::make_unique<test::DummyXServer>(kOutputs);
    if (!x_->running()) GTEST_SKIP() << x_->error();
    env_ = desk_.Env("kde", kSystemPath);
    env_.vars["DISPLAY"] = x_->display();
    env_.vars["QT_QPA_PLATFORM"] = "xcb";
    env_.vars["KDE_SESSION_VERSION"] = "5";
    env_.vars["XDG_CURRENT_DESKTOP"] = "KDE";
    std::filesystem::create_directories(env_.vars["XDG_RUNTIME_DIR"]);
    std::filesystem::permissions(env_.vars["XDG_RUNTIME_DIR"], std::filesystem::perms::owner_all);
    bus_ = std::make_unique<test::PrivateSessionBus>(
        env_.vars, activities ? std::vector<std::string>{"org.kde.ActivityManager"}
                              : std::vector<std::string>{});
    if (!bus_->running()) GTEST_SKIP() << bus_->error();
    env_.vars["DBUS_SESSION_BUS_ADDRESS"] = bus_->address();
    // Morvi finds no other caller than the one of this run.
    caller_ = env_;
    caller_.vars["PATH"] = (desk_.root() / "caller").string();
    std::filesystem::create_directories(caller_.vars["PATH"]);
    std::filesystem::create_symlink(FindTool(GetParam(), kSystemPath),
                                    desk_.root() / "caller" / GetParam());

    QProcessEnvironment environment;
    for (const auto& [name, value] : env_.vars)
      environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    shell_.setProcessEnvironment(environment);
    shell_.setProcessChannelMode(QProcess::MergedChannels);
    shell_.start(QString::fromStdString(FindTool("plasmashell", kSystemPath).string()),
                 {"--no-respawn"});
    ASSERT_TRUE(shell_.waitForStarted(10000));
  }
  void TearDown() override {
    test::EndProcess(shell_, 15000);
    bus_.reset();
    x_.reset();
  }

  // What plasmashell's script prints; empty while it does not answer.
  std::string Evaluate(const std::string& script) const {
    const ProcessRun run = RunTool(
        FindTool("qdbus", kSystemPath),
        {"org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript", script},
        env_.vars, std::chrono::milliseconds(20000));
    return run.Succeeded() ? run.out : std::string();
  }
  // Runs until `done` holds for what `script` prints, or the hang deadline; the last print.
  std::string EvaluateUntil(const std::string& script,
                            const std::function<bool(const std::string&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + test::kHangDeadline;
    std::string printed;
    while (std::chrono::steady_clock::now() < deadline && shell_.state() == QProcess::Running) {
      printed = Evaluate(script);
      if (done(printed)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return printed;
  }
  // Each desktop as "x,y plugin image fillmode", one a line, in the shell's order.
  std::string Desktops() const {
    return Evaluate(
        "var all = desktops();"
        " for (var i = 0; i < all.length; i++) {"
        " var d = all[i]; var g = screenGeometry(d.screen);"
        " d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
        " print(g.x + \",\" + g.y + \" \" + d.wallpaperPlugin + \" \" + d.readConfig(\"Image\")"
        " + \" \" + d.readConfig(\"FillMode\") + \"\\n\"); }");
  }
  // A picture of one colour (0xRRGGBB) filling a monitor of that size.
  static void WritePicture(const std::filesystem::path& file, int width, int height,
                           std::uint32_t colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(colour));
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
  }
  // The copy in the data folder that was made of `picture` (same bytes), as a file URI.
  std::string CopyUriOf(const std::filesystem::path& picture) const {
    for (const auto& copy : desk_.Copies())
      if (test::ReadFile(copy) == test::ReadFile(picture)) return FileUri(copy);
    return "no copy of " + picture.string();
  }

  test::FakeDesktop desk_;
  DesktopEnvironment env_;
  DesktopEnvironment caller_;  // env_, its PATH only the caller
  std::unique_ptr<test::DummyXServer> x_;
  std::unique_ptr<test::PrivateSessionBus> bus_;
  QProcess shell_;
};

TEST_P(PlasmaOnTwoScreens, EachScreenTakesItsMonitorsPicture) {
  Start(true);
  if (IsSkipped()) return;
  const std::string count = EvaluateUntil(
      "print(desktops().length)", [](const std::string& printed) { return printed == "2\n"; });
  ASSERT_EQ(count, "2\n") << "plasmashell did not make a desktop per screen";

  const std::filesystem::path left = desk_.root() / "left.bmp";
  const std::filesystem::path right = desk_.root() / "right.bmp";
  const Monitor leftMonitor{"DUMMY0", 0, 0, 1920, 1080, 1};
  const Monitor rightMonitor{"DUMMY1", 1920, 0, 1280, 1024, 1};
  struct Round {
    std::vector<MonitorFile> pictures;
    std::uint32_t leftColour, rightColour;  // 0xRRGGBB
  };
  // Each listed the primary first in turn: the screen is found by where it starts.
  const std::vector<Round> rounds{
      {{{leftMonitor, left}, {rightMonitor, right}}, 0xff0000, 0x0000ff},
      {{{rightMonitor, right}, {leftMonitor, left}}, 0x00ff00, 0xffff00},
  };
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.pictures.front().monitor.name + " first");
    WritePicture(left, 1920, 1080, round.leftColour);
    WritePicture(right, 1280, 1024, round.rightColour);
    const WallpaperResult result = SetMonitorWallpapers(round.pictures, "", caller_);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.backend, "kde");
    ASSERT_EQ(desk_.Copies().size(), 2u);
    std::istringstream shown(Desktops());
    std::vector<std::string> lines;
    for (std::string line; std::getline(shown, line);)
      if (!line.empty()) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"0,0 org.kde.image " + CopyUriOf(left) + " 6",
                                               "1920,0 org.kde.image " + CopyUriOf(right) + " 6"}));
    // What the screens show, away from the panel at the primary's bottom edge.
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{1918, 1}, std::pair{960, 540}})
      EXPECT_EQ(x_->PixelOnceShown(x, y, round.leftColour), round.leftColour) << x << "," << y;
    for (const auto& [x, y] : {std::pair{1921, 1}, std::pair{3198, 1022}, std::pair{2560, 512}})
      EXPECT_EQ(x_->PixelOnceShown(x, y, round.rightColour), round.rightColour) << x << "," << y;
  }
  // What Plasma saves (a little after it shows it) names Morvi's pictures.
  const auto deadline = std::chrono::steady_clock::now() + test::kHangDeadline;
  WallpaperState state = ReadWallpaperState(env_);
  while (state.owner != WallpaperOwner::Morvi && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    state = ReadWallpaperState(env_);
  }
  EXPECT_EQ(state.owner, WallpaperOwner::Morvi) << state.shown;
}

// plasmashell runs, answers on the bus, but its shell aborted loading (here: no activity
// manager; elsewhere a missing or broken shell package): no desktop took the picture.
TEST_P(PlasmaOnTwoScreens, AShellWithoutDesktopsIsAFailure) {
  Start(false);
  if (IsSkipped()) return;
  const auto deadline = std::chrono::steady_clock::now() + test::kHangDeadline;
  QByteArray said;
  while (!said.contains("Aborting shell load") && std::chrono::steady_clock::now() < deadline &&
         shell_.state() == QProcess::Running) {
    shell_.waitForReadyRead(200);
    said += shell_.readAll();
  }
  ASSERT_TRUE(said.contains("Aborting shell load")) << said.toStdString();
  ASSERT_EQ(EvaluateUntil("print(desktops().length)",
                          [](const std::string& printed) { return !printed.empty(); }),
            "0\n");
  const WallpaperResult result = SetWallpaper(desk_.picture().string(), caller_);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.reason.find("no desktop"), std::string::npos) << result.reason;
  EXPECT_TRUE(desk_.Copies().empty());
}

INSTANTIATE_TEST_SUITE_P(Caller, PlasmaOnTwoScreens,
                         ::testing::Values("qdbus", "dbus-send", "plasma-apply-wallpaperimage"),
                         [](const ::testing::TestParamInfo<const char*>& caller) {
                           const std::string tool = caller.param;
                           return tool == "qdbus"       ? "Qdbus"
                                  : tool == "dbus-send" ? "DbusSend"
                                                        : "OwnCall";
                         });

}  // namespace
}  // namespace morvi
