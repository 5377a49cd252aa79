// The refresh timer: the unit files and the autostart entry as text, their command lines for
// program paths that need quoting (checked by systemd's and GLib's own parsers where they are
// installed), and installing and removing against a temporary XDG config folder with a fake
// systemctl that records what it is asked.

#include "cli/refresh_timer.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace morvi::test {
namespace {

namespace fs = std::filesystem;
using Call = std::vector<std::string>;

// Program paths with what a command line must quote: blanks, both quotes, '$', '%', '`', a
// backslash and Japanese.
const std::vector<std::string> kAwkwardFolders = {
    "My Apps",   "壁紙 ツール", "it's", "say \"hi\"", "$HOME",
    "100% sure", "back\\slash", "`id`", "a;b#c=d",    "-dash",
};

class FakeSystemctl {
 public:
  // `manager`: whether "show-environment" succeeds, as with a running user manager.
  explicit FakeSystemctl(bool manager = true) {
    for (const char* sub : {"bin", "fake", "config", "home"}) fs::create_directories(dir_ / sub);
    fs::create_symlink(FixturePath("cli/fixtures/fake_systemctl.sh"), dir_ / "bin" / "systemctl");
    if (!manager) SetExit("show-environment", 1);
  }
  void SetExit(const std::string& subcommand, int status) const {
    WriteFile(dir_ / "fake" / ("systemctl." + subcommand + ".exit"), std::to_string(status));
  }
  DesktopEnvironment Env() const {
    DesktopEnvironment env;
    env.vars["HOME"] = (dir_ / "home").string();
    env.vars["XDG_CONFIG_HOME"] = config().string();
    env.vars["PATH"] = (dir_ / "bin").string();
    env.vars["MORVI_FAKE_DIR"] = (dir_ / "fake").string();
    return env;
  }
  fs::path config() const { return dir_ / "config"; }
  fs::path units() const { return config() / "systemd" / "user"; }
  fs::path service() const { return units() / kServiceUnitName; }
  fs::path timer() const { return units() / kTimerUnitName; }
  fs::path wantsLink() const { return units() / "timers.target.wants" / kTimerUnitName; }
  fs::path autostart() const { return config() / "autostart" / kAutostartName; }
  const fs::path& root() const { return dir_.path(); }

  std::vector<Call> Calls() const { return ReadToolCalls(dir_ / "fake" / "systemctl.calls"); }
  std::vector<std::string> Subcommands() const {
    std::vector<std::string> subs;
    for (const Call& call : Calls()) subs.push_back(call.size() > 1 ? call[1] : "");
    return subs;
  }

 private:
  TempDir dir_;
};

bool Exists(const fs::path& file) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(file, ec));
}

fs::path FindProgram(const char* name) {
  for (const char* folder : {"/usr/bin", "/bin"})
    if (fs::exists(fs::path(folder) / name)) return fs::path(folder) / name;
  return {};
}

// A program at `file` that writes its arguments, one a line, to `record`.
void WriteRecordingProgram(const fs::path& file, const fs::path& record) {
  fs::create_directories(file.parent_path());
  WriteFile(file, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + record.string() + "'\n");
  fs::permissions(file, fs::perms::owner_all);
}

TEST(RefreshTimerText, TheUnitsRunRefreshDailyAndCatchUp) {
  EXPECT_EQ(ServiceUnitText("/usr/bin/morvi-cli"),
            "[Unit]\n"
            "Description=Morvi: redraw the calendar picture when the month has changed\n"
            "ConditionFileIsExecutable=/usr/bin/morvi-cli\n"
            "\n"
            "[Service]\n"
            "Type=oneshot\n"
            "ExecStart=\"/usr/bin/morvi-cli\" refresh\n");
  const std::string timer = TimerUnitText();
  for (const char* line : {"[Timer]\n", "\nOnCalendar=daily\n", "\nPersistent=true\n",
                           "\nOnStartupSec=2min\n", "[Install]\nWantedBy=timers.target\n"})
    EXPECT_NE(timer.find(line), std::string::npos) << line;
  const std::string entry = AutostartEntryText("/usr/bin/morvi-cli");
  EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
  for (const char* line :
       {"\nExec=\"/usr/bin/morvi-cli\" refresh\n", "\nTryExec=/usr/bin/morvi-cli\n",
        "\nName[ja]=", "\nName=", "\nNoDisplay=true\n", "\nTerminal=false\n"})
    EXPECT_NE(entry.find(line), std::string::npos) << line;
}

TEST(RefreshTimerText, CommandLinesQuoteTheProgramPath) {
  struct Case {
    std::string program;
    std::string systemd;
    std::string desktop;
  };
  const Case cases[] = {
      {"/usr/bin/morvi-cli", R"("/usr/bin/morvi-cli" refresh)", R"("/usr/bin/morvi-cli" refresh)"},
      {"/opt/My Apps/壁紙/morvi-cli", R"("/opt/My Apps/壁紙/morvi-cli" refresh)",
       R"("/opt/My Apps/壁紙/morvi-cli" refresh)"},
      // systemd expands %% in the program path too; GLib does not, so env takes it there.
      {"/opt/100%/morvi-cli", R"("/opt/100%%/morvi-cli" refresh)",
       R"(/usr/bin/env "/opt/100%%/morvi-cli" refresh)"},
      // systemd takes no '$$', '"', '\'' or '\\' in a program path: env gets it as argument.
      {"/opt/$HOME/morvi-cli", R"(/usr/bin/env "/opt/$$HOME/morvi-cli" refresh)",
       R"("/opt/\\$HOME/morvi-cli" refresh)"},
      {"/opt/it's/morvi-cli", R"(/usr/bin/env "/opt/it's/morvi-cli" refresh)",
       R"("/opt/it's/morvi-cli" refresh)"},
      {"/opt/\"q\"/morvi-cli", R"(/usr/bin/env "/opt/\"q\"/morvi-cli" refresh)",
       R"("/opt/\\"q\\"/morvi-cli" refresh)"},
      {"/opt/a\\b/morvi-cli", R"(/usr/bin/env "/opt/a\\b/morvi-cli" refresh)",
       R"("/opt/a\\\\b/morvi-cli" refresh)"},
      {"/opt/`id`/morvi-cli", R"("/opt/`id`/morvi-cli" refresh)",
       R"("/opt/\\`id\\`/morvi-cli" refresh)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(SystemdCommandLine(c.program), c.systemd);
    EXPECT_EQ(DesktopCommandLine(c.program), c.desktop);
  }
}

// systemd's own parser: the unit loads and names an executable that exists.
TEST(RefreshTimerText, SystemdAcceptsTheUnitsForAwkwardPaths) {
  const fs::path analyze = FindProgram("systemd-analyze");
  if (analyze.empty()) GTEST_SKIP() << "systemd-analyze is not installed";
  TempDir dir;
  int n = 0;
  for (const std::string& folder : kAwkwardFolders) {
    SCOPED_TRACE(folder);
    const fs::path cli = dir / folder / "morvi-cli";
    WriteRecordingProgram(cli, dir / "unused");
    const fs::path units = dir / ("units" + std::to_string(++n));
    fs::create_directories(units);
    WriteFile(units / kServiceUnitName, ServiceUnitText(cli));
    WriteFile(units / kTimerUnitName, TimerUnitText());
    for (const char* unit : {kServiceUnitName, kTimerUnitName}) {
      QProcess verify;
      verify.setProcessChannelMode(QProcess::MergedChannels);
      verify.start(QString::fromStdString(analyze.string()),
                   {"verify", QString::fromStdString((units / unit).string())});
      ASSERT_TRUE(verify.waitForFinished(30000));
      EXPECT_EQ(verify.exitCode(), 0)
          << unit << ":\n"
          << ReadFile(units / kServiceUnitName) << verify.readAll().toStdString();
    }
  }
}

// GLib's own parser, as desktops that follow the autostart rules use it: the entry starts the
// program with exactly one argument, "refresh".
TEST(RefreshTimerText, TheAutostartEntryStartsTheProgramAsItIsNamed) {
  const fs::path gio = FindProgram("gio");
  if (gio.empty()) GTEST_SKIP() << "gio is not installed";
  TempDir dir;
  for (const std::string& folder : kAwkwardFolders) {
    SCOPED_TRACE(folder);
    const fs::path cli = dir / folder / "morvi-cli";
    const fs::path record = dir / "record";
    fs::remove(record);
    WriteRecordingProgram(cli, record);
    const fs::path entry = dir / kAutostartName;
    WriteFile(entry, AutostartEntryText(cli));
    QProcess launch;
    launch.setProcessChannelMode(QProcess::MergedChannels);
    launch.start(QString::fromStdString(gio.string()),
                 {"launch", QString::fromStdString(entry.string())});
    ASSERT_TRUE(launch.waitForFinished(30000));
    ASSERT_EQ(launch.exitCode(), 0) << ReadFile(entry) << launch.readAll().toStdString();
    for (int i = 0; i < 500 && ReadFile(record).find("refresh\n") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadFile(record), cli.string() + "\nrefresh\n") << ReadFile(entry);

    // Once the program is gone, the entry is left out instead of failing at every login.
    fs::remove(cli);
    const ProgramRun gone = RunProgram(gio, {"launch", entry.string()});
    EXPECT_NE(gone.exitCode, 0) << ReadFile(entry) << gone.out << gone.err;
  }
}

// systemd's own evaluation of the service's condition: met while the program is there, not
// met (the daily run skipped, not failed) once it has been removed.
TEST(RefreshTimerText, SystemdSkipsTheRunOnceTheProgramIsGone) {
  const fs::path analyze = FindProgram("systemd-analyze");
  if (analyze.empty()) GTEST_SKIP() << "systemd-analyze is not installed";
  TempDir dir;
  for (const std::string& folder : kAwkwardFolders) {
    SCOPED_TRACE(folder);
    const fs::path cli = dir / folder / "morvi-cli";
    WriteRecordingProgram(cli, dir / "unused");
    const std::string unit = ServiceUnitText(cli);
    const std::size_t at = unit.find("\nCondition");
    ASSERT_NE(at, std::string::npos) << unit;
    const std::string condition = unit.substr(at + 1, unit.find('\n', at + 1) - at - 1);
    for (const bool present : {true, false}) {
      if (!present) fs::remove(cli);
      const ProgramRun evaluated = RunProgram(analyze, {"condition", condition});
      EXPECT_EQ(evaluated.exitCode, present ? 0 : 1)
          << condition << ": " << evaluated.out << evaluated.err;
    }
  }
}

TEST(RefreshTimer, InstallsTheSystemdTimerWhereThereIsAUserManager) {
  FakeSystemctl fake;
  // An autostart entry from an install without a user manager: replaced, not doubled.
  fs::create_directories(fake.autostart().parent_path());
  WriteFile(fake.autostart(), "[Desktop Entry]\n");
  const fs::path cli = fake.root() / "壁紙 $HOME" / "morvi-cli";

  const TimerResult result = InstallRefreshTimer(fake.Env(), cli);
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.kind, TimerKind::Systemd);
  EXPECT_EQ(result.files, (std::vector<fs::path>{fake.service(), fake.timer()}));
  EXPECT_EQ(ReadFile(fake.service()), ServiceUnitText(cli));
  EXPECT_EQ(ReadFile(fake.timer()), TimerUnitText());
  EXPECT_FALSE(Exists(fake.autostart()));
  EXPECT_EQ(fake.Calls(), (std::vector<Call>{{"--user", "show-environment"},
                                             {"--user", "daemon-reload"},
                                             {"--user", "enable", "--now", kTimerUnitName}}));
  EXPECT_TRUE(Exists(fake.wantsLink()));

  // Installing again rewrites the same files.
  ASSERT_TRUE(InstallRefreshTimer(fake.Env(), cli).ok);
  EXPECT_EQ(ReadFile(fake.service()), ServiceUnitText(cli));
}

TEST(RefreshTimer, WithoutAUserManagerAnAutostartEntryRefreshesAtLogin) {
  for (const bool noSystemctl : {false, true}) {
    SCOPED_TRACE(noSystemctl ? "no systemctl" : "show-environment fails");
    FakeSystemctl fake(/*manager=*/false);
    if (noSystemctl) fs::remove(fake.root() / "bin" / "systemctl");
    // Units of an earlier install with a user manager: they go, link and all.
    fs::create_directories(fake.wantsLink().parent_path());
    WriteFile(fake.service(), "old");
    WriteFile(fake.timer(), "old");
    fs::create_symlink(fake.timer(), fake.wantsLink());
    const fs::path cli = fake.root() / "100% it's" / "morvi-cli";

    const TimerResult result = InstallRefreshTimer(fake.Env(), cli);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.kind, TimerKind::Autostart);
    EXPECT_EQ(result.files, std::vector<fs::path>{fake.autostart()});
    EXPECT_EQ(ReadFile(fake.autostart()), AutostartEntryText(cli));
    for (const fs::path& gone : {fake.service(), fake.timer(), fake.wantsLink()})
      EXPECT_FALSE(Exists(gone)) << gone;
    EXPECT_EQ(fake.Subcommands(), noSystemctl ? std::vector<std::string>{}
                                              : std::vector<std::string>{"show-environment"});
  }
}

TEST(RefreshTimer, AFailedEnableLeavesNoUnitsBehind) {
  for (const char* failing : {"daemon-reload", "enable"}) {
    SCOPED_TRACE(failing);
    FakeSystemctl fake;
    fake.SetExit(failing, 1);
    const TimerResult result = InstallRefreshTimer(fake.Env(), "/usr/bin/morvi-cli");
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.files.empty());
    EXPECT_NE(result.reason.find("systemctl"), std::string::npos) << result.reason;
    EXPECT_NE(result.reason.find("fake failure"), std::string::npos) << result.reason;
    // What the message is made of: the tool, and its own words.
    EXPECT_EQ(result.problem, TimerProblem::Tool);
    EXPECT_EQ(result.tool.tools, std::vector<std::string>{"systemctl"});
    EXPECT_NE(result.tool.said.find("fake failure"), std::string::npos) << result.tool.said;
    for (const fs::path& gone : {fake.service(), fake.timer(), fake.wantsLink(), fake.autostart()})
      EXPECT_FALSE(Exists(gone)) << gone;
  }
}

TEST(RefreshTimer, RefusesWhatCannotBeWrittenSafely) {
  FakeSystemctl fake;
  struct Case {
    const char* what;
    DesktopEnvironment env;
    fs::path cli;
  };
  DesktopEnvironment noHome = fake.Env();
  noHome.vars.erase("HOME");
  noHome.vars["XDG_CONFIG_HOME"] = "relative/config";
  const Case cases[] = {
      {"relative program path", fake.Env(), "bin/morvi-cli"},
      {"line break in the path", fake.Env(), "/opt/a\nExecStartPre=/bin/rm/morvi-cli"},
      {"carriage return in the path", fake.Env(), "/opt/a\rb/morvi-cli"},
      {"no config folder", noHome, "/usr/bin/morvi-cli"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TimerResult result = InstallRefreshTimer(c.env, c.cli);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.reason, "");
    EXPECT_TRUE(fs::is_empty(fake.config()));
    EXPECT_TRUE(fake.Calls().empty());
  }
}

TEST(RefreshTimer, ConfigHomeFallsBackToHome) {
  DesktopEnvironment env;
  env.vars["HOME"] = "/home/taro";
  EXPECT_EQ(ConfigHome(env), "/home/taro/.config");
  env.vars["XDG_CONFIG_HOME"] = "not/absolute";
  EXPECT_EQ(ConfigHome(env), "/home/taro/.config");
  env.vars["XDG_CONFIG_HOME"] = "/xdg";
  EXPECT_EQ(ConfigHome(env), "/xdg");
  EXPECT_EQ(ConfigHome(DesktopEnvironment{}), "");
}

TEST(RefreshTimer, UninstallDisablesAndRemovesTheTimer) {
  FakeSystemctl fake;
  ASSERT_TRUE(InstallRefreshTimer(fake.Env(), "/usr/bin/morvi-cli").ok);
  const std::size_t before = fake.Calls().size();

  const TimerResult result = UninstallRefreshTimer(fake.Env());
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.kind, TimerKind::Systemd);
  const std::vector<Call> calls = fake.Calls();
  EXPECT_EQ(std::vector<Call>(calls.begin() + static_cast<long>(before), calls.end()),
            (std::vector<Call>{{"--user", "show-environment"},
                               {"--user", "disable", "--now", kTimerUnitName},
                               {"--user", "daemon-reload"}}));
  for (const fs::path& gone : {fake.service(), fake.timer(), fake.wantsLink()})
    EXPECT_FALSE(Exists(gone)) << gone;

  // Nothing left: still fine, and nothing is asked.
  const std::size_t after = fake.Calls().size();
  const TimerResult again = UninstallRefreshTimer(fake.Env());
  EXPECT_TRUE(again.ok);
  EXPECT_EQ(again.kind, TimerKind::None);
  EXPECT_TRUE(again.files.empty());
  EXPECT_EQ(fake.Calls().size(), after);
}

TEST(RefreshTimer, UninstallWithoutAUserManagerStillRemovesTheFilesAndTheLink) {
  FakeSystemctl fake;
  ASSERT_TRUE(InstallRefreshTimer(fake.Env(), "/usr/bin/morvi-cli").ok);
  fake.SetExit("show-environment", 1);
  const TimerResult result = UninstallRefreshTimer(fake.Env());
  ASSERT_TRUE(result.ok) << result.reason;
  for (const fs::path& gone : {fake.service(), fake.timer(), fake.wantsLink()})
    EXPECT_FALSE(Exists(gone)) << gone;
  EXPECT_EQ(fake.Subcommands().back(), "show-environment");
}

TEST(RefreshTimer, UninstallRemovesTheAutostartEntry) {
  FakeSystemctl fake(/*manager=*/false);
  ASSERT_TRUE(InstallRefreshTimer(fake.Env(), "/usr/bin/morvi-cli").ok);
  ASSERT_TRUE(Exists(fake.autostart()));
  const TimerResult result = UninstallRefreshTimer(fake.Env());
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(result.kind, TimerKind::Autostart);
  EXPECT_EQ(result.files, std::vector<fs::path>{fake.autostart()});
  EXPECT_FALSE(Exists(fake.autostart()));
}

}  // namespace
}  // namespace morvi::test
