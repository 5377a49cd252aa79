// LXQt and LXDE against the real pcmanfm-qt and pcmanfm: a running desktop (pcmanfm-qt on
// Qt's offscreen platform, pcmanfm on an Xvfb server of the test's own, each with a session
// bus of its own) takes the picture and saves it; without one the call fails at once.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <ostream>
#include <thread>

#include "output/desktop_linux.h"
#include "output/process_run.h"
#include "tests/output/desktop/desktop_fixture.h"

namespace morvi {
namespace {

using namespace std::chrono_literals;
constexpr const char* kSystemPath = "/usr/bin:/bin";

struct Lx {
  const char* desktop;
  const char* tool;
  std::vector<std::string> desktopArgs;
  std::string settings;  // under XDG_CONFIG_HOME
};
void PrintTo(const Lx& lx, std::ostream* os) { *os << lx.desktop; }

class PcmanfmDesktop : public ::testing::TestWithParam<Lx> {
 protected:
  void SetUp() override {
    const Lx& lx = GetParam();
    if (!std::filesystem::exists("/proc/self/environ"))
      GTEST_SKIP() << "/proc is not mounted: the running desktop cannot be found";
    if (FindTool(lx.tool, kSystemPath).empty())
      GTEST_SKIP() << lx.tool << " is not installed (Debian package " << lx.tool << ")";
    env_ = desk_.Env(lx.desktop, kSystemPath);
    bus_ = std::make_unique<test::PrivateSessionBus>(env_.vars);
    if (!bus_->running()) GTEST_SKIP() << bus_->error();
    env_.vars["DBUS_SESSION_BUS_ADDRESS"] = bus_->address();
    env_.vars["QT_QPA_PLATFORM"] = "offscreen";
    if (std::string(lx.tool) == "pcmanfm") {
      if (FindTool("Xvfb", kSystemPath).empty()) GTEST_SKIP() << "Xvfb is not installed (xvfb)";
      xvfb_.start(QString::fromStdString(FindTool("Xvfb", kSystemPath).string()),
                  {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "64x48x24"});
      if (!xvfb_.waitForStarted(5000)) GTEST_SKIP() << "Xvfb could not be started";
      while (!xvfb_.canReadLine() && xvfb_.waitForReadyRead(10000)) {
      }
      const QByteArray display = xvfb_.readLine().trimmed();
      if (display.isEmpty()) GTEST_SKIP() << "Xvfb did not start";
      env_.vars["DISPLAY"] = ":" + display.toStdString();
    }
  }
  void TearDown() override {
    for (QProcess* process : {&desktop_, &xvfb_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->kill();
      process->waitForFinished(5000);
    }
    if (bus_) bus_->StopService("org.pcmanfm.PcmanFm");
  }
  // The desktop, in the home of `home` when given: its name's bytes reach it through a file,
  // as QProcess would pass them on as text.
  void StartDesktop(const test::FakeDesktop* home = nullptr) {
    QProcessEnvironment vars;
    for (const auto& [name, value] : env_.vars)
      vars.insert(QString::fromStdString(name), QString::fromStdString(value));
    desktop_.setProcessEnvironment(vars);
    QStringList args;
    QString program = QString::fromStdString(FindTool(GetParam().tool, kSystemPath).string());
    if (home) {
      const std::filesystem::path named = desk_.root() / "home-name";
      test::WriteFile(named, home->home().string());
      args << "-c"
           << "HOME=$(cat \"$1\"); XDG_CONFIG_HOME=$HOME/.config; XDG_DATA_HOME=$HOME/.local/share;"
              " XDG_CACHE_HOME=$HOME/.cache; export HOME XDG_CONFIG_HOME XDG_DATA_HOME"
              " XDG_CACHE_HOME; shift; exec \"$@\""
           << "sh" << QString::fromStdString(named.string()) << program;
      program = "/bin/sh";
    }
    for (const std::string& arg : GetParam().desktopArgs) args << QString::fromStdString(arg);
    desktop_.start(program, args);
    ASSERT_TRUE(desktop_.waitForStarted(5000));
    // It answers requests once it has registered as the running instance.
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(desktop_.state(), QProcess::Running) << desktop_.readAllStandardError().toStdString();
  }
  std::string Saved(const test::FakeDesktop* home = nullptr) const {
    return test::ReadFile((home ? *home : desk_).home() / ".config" / GetParam().settings);
  }
  // The saved settings once they hold `text`: the desktop writes them a moment after it took
  // the picture. What it holds by the deadline otherwise.
  std::string SavedWith(std::string_view text) const {
    const auto until = std::chrono::steady_clock::now() + test::kHangDeadline;
    std::string saved = Saved();
    while (saved.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(50ms);
      saved = Saved();
    }
    return saved;
  }

  test::FakeDesktop desk_;
  DesktopEnvironment env_;
  std::unique_ptr<test::PrivateSessionBus> bus_;
  QProcess xvfb_, desktop_;
};

TEST_P(PcmanfmDesktop, WithoutARunningDesktopTheCallFailsAtOnce) {
  // At once: the tool is not waited for until its time limit.
  env_.toolTimeout = std::chrono::milliseconds(test::kHangDeadline);
  const WallpaperResult result = SetWallpaper(desk_.picture().string(), env_);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.reason.find("desktop is running"), std::string::npos) << result.reason;
  EXPECT_EQ(result.reason.find("in time"), std::string::npos) << result.reason;
  EXPECT_TRUE(desk_.Copies().empty());
}

TEST_P(PcmanfmDesktop, TheRunningDesktopTakesTheCopyAndItIsReadBack) {
  StartDesktop();
  const WallpaperResult result = SetWallpaper(desk_.picture().string(), env_);
  ASSERT_TRUE(result.ok) << result.reason << "\n"
                         << Saved() << "\n"
                         << desktop_.readAllStandardError().toStdString();
  ASSERT_EQ(desk_.Copies().size(), 1u);
  const std::string copy = desk_.Copies()[0].string();
  EXPECT_EQ(ReadWallpaperState(env_).owner, WallpaperOwner::Morvi);
  // Shown centred, as saved for the next login (not "none": a black screen).
  const std::string mode = std::string(GetParam().tool) == "pcmanfm" ? "wallpaper_mode=center\n"
                                                                     : "WallpaperMode=center\n";
  const std::string saved = SavedWith(mode);
  EXPECT_NE(saved.find(mode), std::string::npos) << saved;
  // A new login: the desktop starts again from what it saved and keeps both.
  desktop_.kill();
  desktop_.waitForFinished(5000);
  StartDesktop();
  EXPECT_NE(Saved().find(mode), std::string::npos) << Saved();
  EXPECT_EQ(ReadWallpaperState(env_).owner, WallpaperOwner::Morvi);

  // The user picks another picture through the desktop.
  const std::filesystem::path theirs = desk_.root() / "theirs.bmp";
  test::WriteSmallBmp(theirs, 3);
  const ProcessRun set = RunTool(FindTool(GetParam().tool, kSystemPath),
                                 {"--set-wallpaper=" + theirs.string()}, env_.vars, 10s);
  ASSERT_TRUE(set.Succeeded()) << set.err;
  WallpaperState state;
  for (int i = 0; i < 40 && state.owner != WallpaperOwner::User; ++i) {
    std::this_thread::sleep_for(50ms);
    state = ReadWallpaperState(env_);
  }
  EXPECT_EQ(state.owner, WallpaperOwner::User);
  EXPECT_EQ(state.shown, theirs.string());
  EXPECT_EQ(Saved().find(copy), std::string::npos);
}

// A home and data folder whose names are not UTF-8: pcmanfm-qt reads its command line as
// text, and pcmanfm saves the path's bytes but goes back to a plain colour a moment later, as
// it cannot show them; so both are refused before anything is written.
TEST_P(PcmanfmDesktop, ANameThatIsNotUtf8IsRefusedUntouched) {
  const test::FakeDesktop bytes(test::kNonUtf8Name, test::kNonUtf8Name);
  StartDesktop(&bytes);
  const std::string before = Saved(&bytes);
  const DesktopEnvironment env = test::WithHomeOf(env_, bytes);
  const WallpaperResult result = SetWallpaper(bytes.picture().string(), env);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.refusedName) << result.reason;
  EXPECT_FALSE(std::filesystem::exists(bytes.wallpaperFolder()));
  EXPECT_EQ(Saved(&bytes), before);
}

INSTANTIATE_TEST_SUITE_P(Lx, PcmanfmDesktop,
                         ::testing::Values(Lx{"lxqt",
                                              "pcmanfm-qt",
                                              {"--desktop", "--profile=lxqt"},
                                              "pcmanfm-qt/lxqt/settings.conf"},
                                           Lx{"lxde",
                                              "pcmanfm",
                                              {"--desktop", "--profile", "LXDE"},
                                              "pcmanfm/LXDE/desktop-items-0.conf"}),
                         [](const auto& param) { return std::string(param.param.desktop); });

}  // namespace
}  // namespace morvi
