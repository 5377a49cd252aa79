// morvi-cli as installed: data from <prefix>/share/morvi, the user's own styles from
// XDG_DATA_HOME/morvi beside the shipped ones, nothing written beside the program, and the
// daily timer installed and removed against a temporary XDG config folder with a fake
// systemctl.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/messages.h"
#include "cli/refresh_timer.h"
#include "tests/app/app_test_support.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/test_support.h"

namespace morvi::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

std::string FirstField(const std::string& line) { return line.substr(0, line.find('\t')); }

TEST(InstalledCli, StylesComeFromShareAndTheUsersFolderWhoseFileWins) {
  InstalledCli tree;
  WriteStyle(tree.userStyles() / "basic.style", "私の基本", "me", "mine");
  WriteStyle(tree.userStyles() / "Zebra.style", "Zebra", "me", "z");
  const CliResult r = tree.Run({"styles"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> files;
  for (const std::string& line : Lines(r.out)) files.push_back(FirstField(line));
  EXPECT_EQ(files, (std::vector<std::string>{"basic.style", "large4k.style", "light.style",
                                             "mobile.style", "outline.style", "side.style",
                                             "small.style", "weekdays.style", "Zebra.style"}));
  EXPECT_EQ(Lines(r.out).front(), "basic.style\t私の基本\tme\tmine");
}

TEST(InstalledCli, HolidaysComeFromShareAndAMissingFileIsNamedWhereItWasLookedFor) {
  InstalledCli tree;
  const CliResult r = tree.Run({"holidays", "2027"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "2027-01-01\t元日\n")) << r.out;
  fs::remove(tree.share() / "morvi.dat");
  const CliResult missing = tree.Run({"holidays", "2027"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(Contains(missing.err, (tree.share() / "morvi.dat").string())) << missing.err;
}

TEST(InstalledCli, ComposeWritesOnlyWhereItIsTold) {
  InstalledCli tree;
  WritePicture(tree.pictures() / "red.bmp", 4, 3, Qt::red, "BMP");
  const auto before = FolderContents(tree.share());
  const CliResult r = tree.Run({"compose", (tree.pictures() / "red.bmp").string(), "--size",
                                "200x150", "--month", "2027-04"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, (tree.documents() / "morvi.bmp").string() + "\n");
  EXPECT_EQ(FolderContents(tree.share()), before);
  EXPECT_EQ(FolderContents(tree.cli().parent_path()), std::vector<std::string>{"morvi-cli"});
  EXPECT_FALSE(fs::exists(tree.settings().parent_path()));
}

TEST(InstalledCli, VersionIsTheProjectsAndTakesNoArguments) {
  InstalledCli tree;
  const CliResult r = tree.Run({"--version"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "morvi-cli " MORVI_TEST_VERSION "\n");
  EXPECT_EQ(r.err, "");
  const CliResult extra = tree.Run({"--version", "x"});
  EXPECT_EQ(extra.code, 2);
  EXPECT_EQ(extra.out, "");
}

class TimerCliTest : public ::testing::Test {
 protected:
  void SetUp() override { tree.AddFake("systemctl", "cli/fixtures/fake_systemctl.sh"); }
  fs::path units() const { return tree.config() / "systemd" / "user"; }
  InstalledCli tree;
};

TEST_F(TimerCliTest, InstallsAndRemovesTheSystemdTimer) {
  const CliResult installed = tree.Run({"install-timer"});
  ASSERT_EQ(installed.code, 0) << installed.err;
  EXPECT_EQ(installed.out, std::string(messages::kTimerInstalled) + "\n  " +
                               (units() / kServiceUnitName).string() + "\n  " +
                               (units() / kTimerUnitName).string() + "\n");
  // The unit runs the program that installed it.
  EXPECT_EQ(ReadFile(units() / kServiceUnitName), ServiceUnitText(tree.cli()));
  EXPECT_EQ(ReadFile(units() / kTimerUnitName), TimerUnitText());
  EXPECT_TRUE(fs::is_symlink(units() / "timers.target.wants" / kTimerUnitName));
  std::vector<std::string> subcommands;
  for (const auto& call : tree.Calls("systemctl")) subcommands.push_back(call.at(1));
  EXPECT_EQ(subcommands, (std::vector<std::string>{"show-environment", "daemon-reload", "enable"}));

  const CliResult removed = tree.Run({"uninstall-timer"});
  ASSERT_EQ(removed.code, 0) << removed.err;
  EXPECT_TRUE(Contains(removed.out, messages::kTimerUninstalled)) << removed.out;
  EXPECT_FALSE(fs::exists(units() / kServiceUnitName));
  EXPECT_FALSE(fs::exists(units() / kTimerUnitName));
  EXPECT_FALSE(fs::is_symlink(units() / "timers.target.wants" / kTimerUnitName));

  const CliResult again = tree.Run({"uninstall-timer"});
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.out, std::string(messages::kTimerNotInstalled) + "\n");
}

TEST_F(TimerCliTest, WithoutAUserManagerItIsAnAutostartEntry) {
  tree.SetFakeExit("systemctl.show-environment", 1);
  const CliResult installed = tree.Run({"install-timer"});
  ASSERT_EQ(installed.code, 0) << installed.err;
  const fs::path entry = tree.config() / "autostart" / kAutostartName;
  EXPECT_EQ(installed.out,
            std::string(messages::kAutostartInstalled) + "\n  " + entry.string() + "\n");
  EXPECT_EQ(ReadFile(entry), AutostartEntryText(tree.cli()));
  EXPECT_FALSE(fs::exists(units()));
  ASSERT_EQ(tree.Run({"uninstall-timer"}).code, 0);
  EXPECT_FALSE(fs::exists(entry));
}

TEST_F(TimerCliTest, FailuresAndBadArguments) {
  tree.SetFakeExit("systemctl.enable", 1);
  const CliResult failed = tree.Run({"install-timer"});
  EXPECT_EQ(failed.code, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_TRUE(Contains(failed.err, messages::kTimerInstallFailed)) << failed.err;
  EXPECT_TRUE(Contains(failed.err, "fake failure")) << failed.err;
  EXPECT_FALSE(fs::exists(units() / kServiceUnitName));
  EXPECT_EQ(tree.Run({"install-timer", "--now"}).code, 2);
  EXPECT_EQ(tree.Run({"uninstall-timer", "x"}).code, 2);
}

}  // namespace
}  // namespace morvi::test
