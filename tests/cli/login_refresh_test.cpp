// Logins through a real systemd user manager: morvi-cli install-timer enables its units in a
// manager of the test's own, and each login (an X server started afresh, then the manager,
// as a session starts) runs the installed morvi-refresh.service through the timer's catch-up.
// The root window's picture (feh's, xwallpaper's) is gone with each X server: the login's
// refresh puts Morvi's picture back within the month, leaves a picture the user chose with feh
// alone, and is skipped, not failed, once the program has been removed.
//
// The manager runs as "nobody" in a private mount namespace (tests/cli/fixtures/
// user_manager.sh gives it /run/systemd/system and a delegated cgroup); everything else runs
// as that user too, in the test's temporary home. Skips where that cannot be set up.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QProcess>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/messages.h"
#include "cli/refresh_timer.h"
#include "output/process_run.h"
#include "profiles/last_picture.h"
#include "profiles/wallpaper_record.h"
#include "tests/app/app_test_support.h"
#include "tests/cli/cli_fixture.h"

namespace morvi::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr const char* kSystemPath = "/usr/sbin:/usr/bin:/sbin:/bin";

fs::path ManagerProgram() {
  for (const char* manager : {"/lib/systemd/systemd", "/usr/lib/systemd/systemd"})
    if (access(manager, X_OK) == 0) return manager;
  return {};
}

// Today as the service's refresh sees it (local time): it runs without --today.
std::chrono::year_month_day Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::chrono::year{local.tm_year + 1900} /
         std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)} /
         std::chrono::day{static_cast<unsigned>(local.tm_mday)};
}

std::chrono::year_month ThisMonth() { return Today().year() / Today().month(); }

class UserManagerLogins : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0)
      GTEST_SKIP() << "a user manager of the test's own needs root: a private /run/systemd "
                      "and a delegated cgroup (CI runs as root)";
    if (ManagerProgram().empty()) GTEST_SKIP() << "systemd is not installed";
    for (const char* tool : {"unshare", "setpriv", "systemctl", "Xvfb", "xprop", Setter()})
      if (FindTool(tool, kSystemPath).empty())
        GTEST_SKIP() << tool << " is not installed (systemd, util-linux, xvfb, x11-utils, "
                     << Setter() << ")";
    for (const char* tool : {Setter(), "xprop", "systemctl"}) ASSERT_TRUE(tree.AddReal(tool));
    // The user's own copy of the program: a hard link would give the build's file away.
    fs::remove(tree.cli());
    fs::copy_file(BinDir() / "morvi-cli", tree.cli());
    WritePicture(tree.pictures() / "sky.bmp", 40, 30, QColor(30, 90, 160), "BMP");
    WritePicture(theirs(), 8, 8, QColor(0, 200, 0), "PNG");
    GiveTheTreeToTheUser();
  }
  // What sets the root window's picture: feh, or xwallpaper where feh is not there.
  virtual const char* Setter() const { return "feh"; }
  void GiveTheTreeToTheUser() const {
    for (const auto& entry : fs::recursive_directory_iterator(tree.root()))
      ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNogroup), 0) << entry.path();
    ASSERT_EQ(lchown(tree.root().c_str(), kNobody, kNogroup), 0);
  }
  void TearDown() override { Logout(); }

  fs::path theirs() const { return tree.root() / "theirs.png"; }
  fs::path stamp() const {
    return tree.home() / ".local" / "share" / "systemd" / "timers" /
           (std::string("stamp-") + kTimerUnitName);
  }
  fs::path serviceLog() const { return tree.home() / "refresh.log"; }
  std::string fehbg() const { return ReadFile(tree.home() / ".fehbg"); }

  // The session's environment: the manager's, and so the refresh's.
  std::vector<std::string> Env() const {
    std::vector<std::string> vars;
    for (const auto& [name, value] : tree.Vars()) vars.push_back(name + "=" + value);
    vars.insert(vars.end(), {"PATH=" + (tree.root() / "fakebin").string(),
                             "XDG_RUNTIME_DIR=" + (tree.root() / "run").string(),
                             "MORVI_DESKTOP=x11", "DISPLAY=" + display_, "LANG=C.UTF-8"});
    return vars;
  }
  // Runs `program` as the user with the session's environment and nothing else.
  ProgramRun AsUser(const fs::path& program, const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"--reuid=" + std::to_string(kNobody),
                                  "--regid=" + std::to_string(kNogroup), "--clear-groups",
                                  "/usr/bin/env", "-i"};
    for (const std::string& var : Env()) argv.push_back(var);
    argv.push_back(program.string());
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(FindTool("setpriv", kSystemPath), argv);
  }
  ProgramRun Systemctl(std::vector<std::string> args) const {
    args.insert(args.begin(), "--user");
    return AsUser(FindTool("systemctl", kSystemPath), args);
  }
  std::string Show(const std::string& unit, const std::string& property) const {
    std::vector<std::string> args{"show", "-p", property, "--value"};
    if (!unit.empty()) args.push_back(unit);  // none: the manager's own
    std::string value = Systemctl(args).out;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  bool RootPicture() const {
    const ProcessRun run = RunTool(FindTool("xprop", kSystemPath), {"-root", "_XROOTPMAP_ID"},
                                   {{"DISPLAY", display_}}, 5s);
    return Contains(run.out, "_XROOTPMAP_ID(PIXMAP)");
  }

  // A login: a new X server, then the user's manager. Empty when it is up, else why not.
  std::string Login() {
    Logout();
    // -displayfd: Xvfb picks a free display and says which once it accepts clients.
    xvfb_.start(QString::fromStdString(FindTool("Xvfb", kSystemPath).string()),
                {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "64x48x24"});
    if (!xvfb_.waitForStarted(5000)) return "Xvfb did not start";
    while (!xvfb_.canReadLine() && xvfb_.waitForReadyRead(10000)) {
    }
    display_ = ":" + xvfb_.readLine().trimmed().toStdString();
    if (display_ == ":") return "Xvfb named no display";

    QStringList args{"-m",
                     "--propagation",
                     "private",
                     QString::fromStdString(FixturePath("cli/fixtures/user_manager.sh").string()),
                     QString::number(kNobody),
                     QString::number(kNogroup)};
    for (const std::string& var : Env()) args << QString::fromStdString(var);
    manager_.setProcessChannelMode(QProcess::MergedChannels);
    manager_.start(QString::fromStdString(FindTool("unshare", kSystemPath).string()), args);
    if (!manager_.waitForStarted(5000)) return "unshare did not start";
    for (int i = 0; i < 300; ++i) {
      const std::string state = Show("", "SystemState");
      if (state == "running" || state == "degraded") return "";
      if (manager_.waitForFinished(100)) break;
    }
    return "no systemd user manager came up in a private mount namespace (exit " +
           std::to_string(manager_.exitCode()) + "): " + manager_.readAll().toStdString();
  }
  void Logout() {
    if (manager_.state() != QProcess::NotRunning) {
      Systemctl({"exit"});
      if (!manager_.waitForFinished(20000)) {
        manager_.terminate();
        manager_.waitForFinished(5000);
      }
    }
    if (xvfb_.state() != QProcess::NotRunning) {
      xvfb_.kill();
      xvfb_.waitForFinished(5000);
    }
  }
  // Backdates the timer's last run by two days: the next manager start catches the missed
  // daily run up at once (Persistent=true), as after a night logged out.
  void LastRunTwoDaysAgo() const {
    ASSERT_TRUE(fs::exists(stamp())) << stamp();
    fs::last_write_time(stamp(), fs::last_write_time(stamp()) - 48h);
  }
  // Waits for the login's run of the service to end; its properties then.
  struct Run {
    std::string active, result, condition, status, log;
  };
  Run WaitForTheLoginRun() const {
    for (int i = 0; i < 600; ++i) {
      const std::string active = Show(kServiceUnitName, "ActiveState");
      const std::string tried = Show(kServiceUnitName, "ConditionTimestampMonotonic");
      if ((active == "inactive" || active == "failed") && !tried.empty() && tried != "0")
        return {active, Show(kServiceUnitName, "Result"), Show(kServiceUnitName, "ConditionResult"),
                Show(kServiceUnitName, "ExecMainStatus"), ReadFile(serviceLog())};
      std::this_thread::sleep_for(100ms);
    }
    return {"timeout", "", "", "", ReadFile(serviceLog())};
  }
  // The first session: a drop on the window with the wallpaper box ticked, then the timer.
  void InstallInFirstSession() {
    const DesktopEnvironment desktop = tree.Desktop(Env());
    WindowDrop drop;
    drop.picture = (tree.pictures() / "sky.bmp").string();
    drop.style = tree.smallStyle().string();
    drop.wallpaper = true;
    drop.size = "64x48";
    drop.desktop = &desktop;
    ASSERT_EQ(DropOnTheWindow(tree, drop, Today()).status, DropStatus::Done);
    GiveTheTreeToTheUser();  // the drop ran in this process, as root
    ASSERT_TRUE(RootPicture());
    ASSERT_EQ(LoadLastPicture(tree.settings()).record.Month, ThisMonth());

    const ProgramRun install = AsUser(tree.cli(), {"install-timer"});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    EXPECT_TRUE(Contains(install.out, messages::kTimerInstalled)) << install.out;
    const fs::path units = tree.config() / "systemd" / "user";
    EXPECT_EQ(ReadFile(units / kServiceUnitName), ServiceUnitText(tree.cli()));
    EXPECT_EQ(ReadFile(units / kTimerUnitName), TimerUnitText());
    EXPECT_EQ(Show(kTimerUnitName, "UnitFileState"), "enabled");
    EXPECT_EQ(Show(kTimerUnitName, "ActiveState"), "active");
    // Installing does not run it: the catch-up comes with a later login.
    EXPECT_EQ(Show(kServiceUnitName, "ConditionTimestampMonotonic"), "0");

    // What the service writes to stderr, for the messages (no journal runs here); the units
    // themselves stay as installed.
    const fs::path dropIn = units / (std::string(kServiceUnitName) + ".d") / "log.conf";
    fs::create_directories(dropIn.parent_path());
    WriteFile(dropIn, "[Service]\nStandardError=append:" + serviceLog().string() + "\n");
    for (const fs::path& made : {dropIn.parent_path(), dropIn})
      ASSERT_EQ(lchown(made.c_str(), kNobody, kNogroup), 0);
  }
  // The copy Morvi gave feh, as ~/.fehbg names it.
  bool FehShowsMorvis() const {
    return Contains(fehbg(), (tree.wallpapers() / "x11" / "morvi-").string());
  }

  InstalledCli tree;
  QProcess xvfb_, manager_;
  std::string display_;
};

// Each login of the month gets Morvi's picture back from the login's run of the service.
class SetterLogins : public UserManagerLogins, public ::testing::WithParamInterface<const char*> {
 protected:
  const char* Setter() const override { return GetParam(); }
};

TEST_P(SetterLogins, TheLoginRunPutsThePictureBackWithinTheMonth) {
  if (const std::string why = Login(); !why.empty()) GTEST_SKIP() << why;
  InstallInFirstSession();
  if (HasFatalFailure()) return;
  const std::string picture = ReadFile(tree.documents() / "morvi.bmp");
  const std::vector<std::string> copies = FolderEntries(tree.wallpapers() / "x11");
  ASSERT_EQ(copies.size(), 1u);

  constexpr int kLogins = 3;
  for (int login = 1; login <= kLogins; ++login) {
    SCOPED_TRACE("login " + std::to_string(login));
    LastRunTwoDaysAgo();
    const std::string before = ReadFile(serviceLog());
    ASSERT_EQ(Login(), "");
    EXPECT_EQ(Show(kTimerUnitName, "ActiveState"), "active");
    const Run run = WaitForTheLoginRun();
    EXPECT_EQ(run.active, "inactive") << run.log;
    EXPECT_EQ(run.result, "success") << run.log;
    EXPECT_EQ(run.condition, "yes");
    EXPECT_EQ(run.status, "0");
    EXPECT_EQ(Count(run.log.substr(before.size()), messages::kRefreshWallpaperPutBack), 1)
        << run.log;
    EXPECT_TRUE(RootPicture());
    if (std::string(Setter()) == "feh") {
      EXPECT_TRUE(FehShowsMorvis()) << fehbg();
    }
    // One fresh copy each time, the picture of the month unchanged.
    const std::vector<std::string> now = FolderEntries(tree.wallpapers() / "x11");
    EXPECT_EQ(now.size(), 1u);
    EXPECT_EQ(ReadFile(tree.documents() / "morvi.bmp"), picture);
    EXPECT_EQ(LoadLastPicture(tree.settings()).record.Month, ThisMonth());
  }
}

INSTANTIATE_TEST_SUITE_P(Setters, SetterLogins, ::testing::Values("feh", "xwallpaper"));

// The user sets a picture of their own with feh and logs out before any refresh has seen it.
// At each next login the refresh comes before the window manager has run ~/.fehbg.
TEST_F(UserManagerLogins, APictureTheUserChoseWithFehIsLeftAtEveryLogin) {
  if (const std::string why = Login(); !why.empty()) GTEST_SKIP() << why;
  InstallInFirstSession();
  if (HasFatalFailure()) return;
  const ProgramRun set = AsUser(FindTool("feh", kSystemPath), {"--bg-fill", theirs().string()});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  ASSERT_TRUE(Contains(fehbg(), theirs().string())) << fehbg();
  for (int login = 1; login <= 2; ++login) {
    SCOPED_TRACE("login " + std::to_string(login));
    LastRunTwoDaysAgo();
    const std::string before = ReadFile(serviceLog());
    ASSERT_EQ(Login(), "");
    const Run run = WaitForTheLoginRun();
    EXPECT_EQ(run.result, "success") << run.log;
    const std::string said = run.log.substr(before.size());
    EXPECT_FALSE(Contains(said, messages::kRefreshWallpaperPutBack)) << said;
    EXPECT_TRUE(Contains(said, messages::kRefreshWallpaperLeftToUser)) << said;
    EXPECT_TRUE(Contains(fehbg(), theirs().string())) << fehbg();
    EXPECT_FALSE(RootPicture());
    EXPECT_TRUE(LoadWallpaperRecord(tree.settings(), "x11").userChose);
    // The window manager's start-up shows their picture again.
    const ProgramRun restore = AsUser("/bin/sh", {(tree.home() / ".fehbg").string()});
    EXPECT_EQ(restore.exitCode, 0) << restore.err;
    EXPECT_TRUE(RootPicture());
  }
}

// Once the package is removed, the login's run is skipped by ConditionFileIsExecutable: the
// service does not fail, and nothing is changed.
TEST_F(UserManagerLogins, ARemovedProgramIsSkippedNotFailed) {
  if (const std::string why = Login(); !why.empty()) GTEST_SKIP() << why;
  InstallInFirstSession();
  if (HasFatalFailure()) return;
  const std::string settings = ReadFile(tree.settings());
  fs::remove(tree.cli());
  LastRunTwoDaysAgo();
  ASSERT_EQ(Login(), "");
  const Run run = WaitForTheLoginRun();
  EXPECT_EQ(run.active, "inactive");
  EXPECT_EQ(run.condition, "no");
  EXPECT_EQ(run.result, "success");
  EXPECT_EQ(run.log, "");
  EXPECT_NE(Systemctl({"is-failed", kServiceUnitName}).exitCode, 0);
  EXPECT_EQ(Show(kTimerUnitName, "ActiveState"), "active");
  EXPECT_FALSE(RootPicture());
  EXPECT_EQ(ReadFile(tree.settings()), settings);
}

}  // namespace
}  // namespace morvi::test
