// Runs at the same time, as real processes: refreshes from the timer, morvi-cli compose with
// the wallpaper, and a drop on the window. Nothing one of them wrote is lost to another: the
// settings file, the picture and its record, the wallpaper and its copy.

#include <gtest/gtest.h>

#include <QColor>
#include <QUrl>
#include <map>
#include <random>
#include <thread>

#include "output/process_run.h"
#include "profiles/last_picture.h"
#include "tests/app/app_test_support.h"
#include "tests/cli/cli_fixture.h"
#include "tests/output/desktop/desktop_fixture.h"

namespace morvi::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::chrono::year_month_day kApril{2027y / std::chrono::April / 15d};

// Starts every run of `runs` at once, each in a thread of its own, and waits for all.
std::vector<CliResult> RunAtOnce(const InstalledCli& tree,
                                 const std::vector<std::vector<std::string>>& runs,
                                 const std::vector<std::string>& env,
                                 const std::function<void()>& meanwhile = {}) {
  std::vector<CliResult> results(runs.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < runs.size(); ++i)
    threads.emplace_back([&, i] { results[i] = tree.Run(runs[i], env); });
  if (meanwhile) meanwhile();
  for (std::thread& thread : threads) thread.join();
  return results;
}

class ConcurrencyCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WritePicture(sky(), 40, 30, QColor(30, 90, 160), "BMP");
    WritePicture(sea(), 40, 30, QColor(200, 60, 20), "BMP");
  }
  // What the window's drop (and a refresh of it) makes of `picture` for `month`.
  std::string ComposedFor(const fs::path& picture, const std::string& month) {
    const fs::path base = tree.root() / ("compose-" + picture.stem().string() + month);
    const CliResult r =
        tree.Run({"compose", picture.string(), "--size", "240x200", "--style",
                  tree.smallStyle().string(), "--stretch", "--anchor", "2", "--panel", "60",
                  "--format", "bmp", "--month", month, "--out", base.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    return ReadFile(base.string() + ".bmp");
  }
  fs::path sky() const { return tree.pictures() / "sky.bmp"; }
  fs::path sea() const { return tree.pictures() / "sea.bmp"; }
  // A drop on the window; with the wallpaper box ticked it sets GNOME's for real.
  DropOutcome Drop(const fs::path& picture, bool wallpaper) {
    const DesktopEnvironment desktop = tree.Desktop(GnomeEnv());
    WindowDrop drop;
    drop.picture = picture.string();
    drop.style = tree.smallStyle().string();
    drop.wallpaper = wallpaper;
    if (wallpaper) drop.desktop = &desktop;
    return DropOnTheWindow(tree, drop, kApril);
  }
  // gsettings with its keyfile backend, the real tool, on the program's PATH.
  bool UseKeyfileGsettings() { return tree.AddReal("gsettings"); }
  std::vector<std::string> GnomeEnv() const {
    return {"MORVI_DESKTOP=gnome", "GSETTINGS_BACKEND=keyfile"};
  }
  std::string PictureUri(const std::vector<std::string>& env) const {
    const ProcessRun get = RunTool(FindTool("gsettings", "/usr/bin:/bin"),
                                   {"get", "org.gnome.desktop.background", "picture-uri"},
                                   tree.Desktop(env).vars, 10s);
    std::string uri = get.out;
    while (!uri.empty() && (uri.back() == '\n' || uri.back() == '\'')) uri.pop_back();
    if (!uri.empty() && uri.front() == '\'') uri.erase(0, 1);
    return QUrl(QString::fromStdString(uri)).toLocalFile().toStdString();
  }
  std::vector<fs::path> Copies() const {
    std::vector<fs::path> copies;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(tree.wallpapers() / "gnome", ec))
      copies.push_back(entry.path());
    return copies;
  }

  // Rounds of morvi-cli compose --wallpaper runs at once: all succeed, and the wallpaper
  // names the one copy that is left.
  void ExpectNoneLost(const std::vector<std::string>& env, int rounds);

  InstalledCli tree;
};

// morvi-cli compose --wallpaper many times at once on a real settings store: the wallpaper
// always names the one copy that is left, never one that another run removed.
TEST_F(ConcurrencyCliTest, ParallelWallpaperRunsNeverRemoveTheCopyInUse) {
  if (!UseKeyfileGsettings()) GTEST_SKIP() << "gsettings is not installed (libglib2.0-bin)";
  ExpectNoneLost(GnomeEnv(), 5);
}

// The same on dconf, the store GNOME really uses, on a session bus of the test's own.
TEST_F(ConcurrencyCliTest, ParallelWallpaperRunsOnDconfAllSucceed) {
  if (!UseKeyfileGsettings()) GTEST_SKIP() << "gsettings is not installed (libglib2.0-bin)";
  if (FindTool("dconf", "/usr/bin:/bin").empty())
    GTEST_SKIP() << "dconf is not installed (dconf-cli, dconf-service, dconf-gsettings-backend)";
  PrivateSessionBus bus(tree.Desktop({}).vars, {"ca.desrt.dconf"});
  if (!bus.running()) GTEST_SKIP() << bus.error();
  ExpectNoneLost({"MORVI_DESKTOP=gnome", "GSETTINGS_BACKEND=dconf",
                  "DBUS_SESSION_BUS_ADDRESS=" + bus.address()},
                 4);
  bus.StopService("ca.desrt.dconf");
}

void ConcurrencyCliTest::ExpectNoneLost(const std::vector<std::string>& env, int rounds) {
  constexpr int kRuns = 8;
  const int kRounds = rounds;
  int tried = 0, lost = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < kRuns; ++i)
      runs.push_back({"compose", (i % 2 ? sky() : sea()).string(), "--size", "64x48", "--style",
                      tree.smallStyle().string(), "--wallpaper", "--out",
                      (tree.root() / ("out" + std::to_string(i))).string()});
    for (const CliResult& r : RunAtOnce(tree, runs, env)) EXPECT_EQ(r.code, 0) << r.err;
    tried += kRuns;
    const fs::path shown = PictureUri(env);
    const std::vector<fs::path> copies = Copies();
    if (!fs::is_regular_file(shown) || copies != std::vector<fs::path>{shown}) ++lost;
  }
  EXPECT_EQ(lost, 0) << "rounds lost of " << kRounds << " (" << tried << " runs)";
}

// Refreshes at the same time as each other and as settings writes of the window: every write
// stays, and the record, the picture and the wallpaper agree at the end.
TEST_F(ConcurrencyCliTest, ParallelRefreshesKeepEverySettingsWrite) {
  if (!UseKeyfileGsettings()) GTEST_SKIP() << "gsettings is not installed (libglib2.0-bin)";
  ASSERT_EQ(Drop(sky(), true).status, DropStatus::Done);
  constexpr int kRefreshes = 10, kWrites = 60;
  const fs::path writer = BinDir() / "profile_writer";
  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < kRefreshes; ++i)
    runs.push_back({"refresh", "--force", "--today", "2027-05-02"});
  const std::vector<CliResult> results = RunAtOnce(tree, runs, GnomeEnv(), [&] {
    const ProgramRun wrote = RunProgram(
        writer, {tree.settings().string(), "Setting", "Window", std::to_string(kWrites)});
    EXPECT_EQ(wrote.exitCode, 0) << wrote.err;
  });
  for (const CliResult& r : results) EXPECT_EQ(r.code, 0) << r.err;
  int lost = 0;
  for (int k = 1; k <= kWrites; ++k)
    if (ReadProfileString("Setting", "Window" + std::to_string(k), "", tree.settings()) !=
        std::to_string(k))
      ++lost;
  EXPECT_EQ(lost, 0) << "of " << kWrites << " settings writes";
  const LastPictureLoad record = LoadLastPicture(tree.settings());
  ASSERT_EQ(record.status, LastPictureStatus::Found);
  EXPECT_EQ(record.record.Month, 2027y / std::chrono::May);
  EXPECT_EQ(record.record.Picture, sky().string());
  const fs::path shown = PictureUri(GnomeEnv());
  EXPECT_EQ(Copies(), std::vector<fs::path>{shown});
  EXPECT_TRUE(ReadFile(shown) == ReadFile(record.record.OutputFile));
}

// A drop on the window while refreshes of the previous picture run: the drop's picture and
// record stay, and the file is the drop's, or a refresh's of the dropped picture (one that
// started after the drop), never the previous picture again.
TEST_F(ConcurrencyCliTest, ADropDuringRefreshesIsNeverReverted) {
  ASSERT_EQ(Drop(sky(), false).status, DropStatus::Done);
  const std::map<std::pair<fs::path, std::chrono::year_month>, std::string> composed{
      {{sky(), 2027y / std::chrono::April}, ComposedFor(sky(), "2027-04")},
      {{sky(), 2027y / std::chrono::May}, ComposedFor(sky(), "2027-05")},
      {{sea(), 2027y / std::chrono::April}, ComposedFor(sea(), "2027-04")},
      {{sea(), 2027y / std::chrono::May}, ComposedFor(sea(), "2027-05")},
  };
  constexpr int kRounds = 8, kRefreshes = 6;
  std::mt19937 random(11);
  int tried = 0, lost = 0;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path dropped = round % 2 ? sky() : sea();
    std::vector<std::vector<std::string>> runs(kRefreshes,
                                               {"refresh", "--force", "--today", "2027-05-02"});
    const std::vector<CliResult> results = RunAtOnce(tree, runs, {}, [&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 120));
      EXPECT_EQ(Drop(dropped, false).status, DropStatus::Done);
    });
    for (const CliResult& r : results) EXPECT_EQ(r.code, 0) << r.err;
    tried += kRefreshes;
    const LastPictureLoad record = LoadLastPicture(tree.settings());
    const bool kept =
        record.status == LastPictureStatus::Found && record.record.Picture == dropped.string() &&
        ReadFile(record.record.OutputFile) == composed.at({dropped, record.record.Month});
    if (!kept) ++lost;
  }
  EXPECT_EQ(lost, 0) << "drops reverted of " << kRounds << " (" << tried << " refreshes)";
}

}  // namespace
}  // namespace morvi::test
