// morvi-cli compose, run as a process: what it prints, its exit codes, the defaults it takes
// from the program's folder, and that it leaves the settings file alone.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/messages.h"
#include "app/startup.h"
#include "tests/app/app_test_support.h"
#include "tests/support/qt_environment.h"
#include "tests/support/test_support.h"

MORVI_QT_TEST_ENVIRONMENT(QCoreApplication);

namespace morvi::test {
namespace {

constexpr const char* kCliName = "morvi-cli compose";

struct CliResult {
  int code = -1;
  std::string out, err;
};

// Runs `exe` with the test's environment (offscreen, temporary HOME), no wallpaper backend,
// plus `env` ("NAME=value" sets, "NAME" unsets), in `workingDir` when given.
CliResult RunCli(const std::filesystem::path& exe, const std::vector<std::string>& args,
                 const std::vector<std::string>& env = {},
                 const std::filesystem::path& workingDir = {}) {
  std::vector<std::string> all{"compose"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<std::string> vars{"MORVI_DESKTOP=none"};
  vars.insert(vars.end(), env.begin(), env.end());
  const test::ProgramRun run = test::RunProgram(exe, all, vars, workingDir);
  return {run.exitCode, run.out, run.err};
}

class ComposeCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WritePicture(work / "red.bmp", 4, 3, Qt::red, "BMP");
    WriteStyle(work / "small.style", "Small", "u", "i", kSmallLayout);
  }
  std::vector<std::string> Args(std::vector<std::string> extra) const {
    std::vector<std::string> args{(work / "red.bmp").string(),
                                  "--style",
                                  (work / "small.style").string(),
                                  "--month",
                                  "2027-04",
                                  "--out",
                                  (work / "out").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  const std::filesystem::path cli = BinDir() / "morvi-cli";
  TempDir work;
};

TEST_F(ComposeCliTest, WritesThePictureAndPrintsItsName) {
  const CliResult r = RunCli(cli, Args({"--size", "200x160", "--format", "png", "--stretch",
                                        "--panel=50", "--anchor", "3", "--quality", "90"}));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, (work / "out.png").string() + "\n");
  EXPECT_EQ(r.err.find(kCliName), std::string::npos) << r.err;  // no message of ours
  QImageReader reader(QString::fromStdString((work / "out.png").string()));
  EXPECT_EQ(reader.format(), "png");
  EXPECT_EQ(reader.size(), QSize(200, 160));
}

// --fill covers the board: a 4 x 3 picture on a 16:9 board leaves no black band, where keeping
// the ratio leaves one on the right (the anchor is the top-left corner).
TEST_F(ComposeCliTest, FillLeavesNoBlackBand) {
  WriteStyle(work / "none.style", "None", "u", "i", "[Span]\r\nFrom=1\r\nTo=0\r\n");
  for (const char* placement : {"--fill", "--keep-ratio"}) {
    SCOPED_TRACE(placement);
    const CliResult r =
        RunCli(cli, {(work / "red.bmp").string(), "--style", (work / "none.style").string(),
                     "--size", "160x90", "--format", "bmp", "--panel", "0", placement, "--out",
                     (work / "out").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const QImage image(QString::fromStdString((work / "out.bmp").string()));
    ASSERT_EQ(image.size(), QSize(160, 90));
    int black = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) black += image.pixel(x, y) == 0xFF000000u;
    EXPECT_EQ(black, std::string(placement) == "--fill" ? 0 : 40 * 90);  // a 120 x 90 picture
  }
}

// The report: a line per text (title and days of one month), then the summary. On white, 60 %
// of a black panel leaves the grey weekdays short; the automatic panel none.
TEST_F(ComposeCliTest, TheContrastReportGivesEveryTextAndTheAutomaticPanelReadsOnWhite) {
  WritePicture(work / "white.bmp", 64, 48, Qt::white, "BMP");
  auto report = [&](const char* panel) {
    const CliResult r =
        RunCli(cli, {(work / "white.bmp").string(), "--style", (work / "small.style").string(),
                     "--month", "2027-04", "--size", "400x300", "--panel", panel,
                     "--contrast-report", "--out", (work / "out").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
  };
  for (const char* panel : {"60", "auto", "AUTO"}) {
    SCOPED_TRACE(panel);
    const std::string out = report(panel);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(out.substr(at, end - at));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], (work / "out.bmp").string());
    EXPECT_EQ(lines[1], "month\ttext\tcolour\tcontrast\tlimit\tpanel");
    EXPECT_EQ(lines[2].substr(0, 9), "1\t2027/4\t");  // the title first
    // April 2027 shows five rows: 35 days and the title.
    EXPECT_EQ(lines.size(), 2u + 36u + 1u);
    const std::string& summary = lines.back();
    EXPECT_EQ(summary.substr(0, 9), "texts 36,");
    const bool fixed = std::string(panel) == "60";
    EXPECT_EQ(summary.find(", below 4.50:1 0,") == std::string::npos, fixed) << summary;
    if (fixed) {
      EXPECT_NE(summary.find("mean panel 60.00%"), std::string::npos) << summary;
    }
  }
}

TEST_F(ComposeCliTest, OverflowIsAWarning) {
  const CliResult r = RunCli(cli, Args({"--size", "40x30", "--format", "bmp"}));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, (work / "out.bmp").string() + "\n");
  EXPECT_NE(r.err.find(std::string("warning: ") + messages::kCalendarOverflows), std::string::npos)
      << r.err;
  EXPECT_TRUE(std::filesystem::exists(work / "out.bmp"));
}

TEST_F(ComposeCliTest, BadArgumentsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"--size", "0x10"},
      {"--size", "abc"},
      {"--size", "20x16385"},
      {"--size"},
      {"--anchor", "4"},
      {"--anchor", "-1"},
      {"--panel", "101"},
      {"--format", "gif"},
      {"--quality", "0"},
      {"--quality", "x"},
      {"--month", "2027-13"},
      {"--month", "27-04"},
      {"--keep-ratio", "--stretch"},
      {"--fill", "--stretch"},
      {"--keep-ratio", "--fill"},
      {"--fill=1"},
      {"--panel", "automatic"},
      {"--contrast-report=yes"},
      {"--bogus"},
      {"second.bmp"},
      {"--wallpaper=yes"},
  };
  for (const auto& extra : cases) {
    SCOPED_TRACE(extra.front());
    const CliResult r = RunCli(cli, Args(extra));
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
  }
  EXPECT_EQ(RunCli(cli, {}).code, 2);  // no picture
  EXPECT_TRUE(FolderContents(work.path()) == (std::vector<std::string>{"red.bmp", "small.style"}));
  EXPECT_EQ(RunCli(cli, {"--help"}).code, 0);
}

TEST_F(ComposeCliTest, FailuresExitWithOneAndTheReason) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  const Case cases[] = {
      {{(work / "missing.bmp").string()}, messages::kPictureNotFound},
      {{(work / "red.gif").string()}, messages::kNotBmpOrJpeg},
      {{(work / "noext").string()}, messages::kNoFileExtension},
      {{(work / "red.bmp").string(), "--style", (work / "none.style").string()},
       "no such style file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    std::vector<std::string> args = c.args;
    for (const char* a : {"--size", "100x100", "--out"}) args.push_back(a);
    args.push_back((work / "out").string());
    const CliResult r = RunCli(cli, args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}

TEST_F(ComposeCliTest, AWallpaperThatCannotBeSetFailsAfterWriting) {
  CliResult r = RunCli(cli, Args({"--size", "200x200", "--format", "bmp", "--wallpaper"}));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, (work / "out.bmp").string() + "\n");
  EXPECT_NE(r.err.find(messages::kWallpaperFailed), std::string::npos) << r.err;

  r = RunCli(cli, Args({"--size", "200x200", "--format", "jpg", "--wallpaper"}));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, (work / "out.jpg").string() + "\n");
  EXPECT_NE(r.err.find(messages::kWallpaperNeedsBmp), std::string::npos) << r.err;
}

// "--" ends the options: a picture whose name starts with '-' is named as it is.
TEST_F(ComposeCliTest, DoubleDashEndsTheOptions) {
  WritePicture(work / "-red.bmp", 4, 3, Qt::red, "BMP");
  CliResult r =
      RunCli(cli, {"--size", "100x80", "--out", (work / "out").string(), "--", "-red.bmp"}, {},
             work.path());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, (work / "out.bmp").string() + "\n");
  EXPECT_EQ(RunCli(cli, {"--size", "100x80", "-red.bmp"}, {}, work.path()).code, 2);
  // After "--" an option is a file name, and still only one picture is taken.
  r = RunCli(cli, {"--", "-red.bmp", "--size"}, {}, work.path());
  EXPECT_EQ(r.code, 2);
  r = RunCli(cli, {"--", "--wallpaper"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(messages::kNoFileExtension), std::string::npos) << r.err;
}

// A display that is named but cannot be used costs only the screen size: the picture is
// drawn offscreen.
TEST_F(ComposeCliTest, AnUnusableDisplayFallsBackToOffscreen) {
  const std::vector<std::vector<std::string>> environments{
      {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY=:97"},  // no X server there
      {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY=wayland-97", "XDG_SESSION_TYPE=wayland"},
      {"QT_QPA_PLATFORM=wayland", "DISPLAY", "WAYLAND_DISPLAY"},
  };
  for (const auto& environment : environments) {
    SCOPED_TRACE(environment[2]);
    std::filesystem::remove(work / "out.bmp");
    const CliResult r = RunCli(cli, Args({}), environment);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, (work / "out.bmp").string() + "\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(work / "out.bmp"));
  }
}

// No window to freeze: morvi-cli waits for another run to let go of the lock (a minute at
// most), rather than fail the timer's refresh for a drop made at the same moment.
TEST_F(ComposeCliTest, ALockHeldByAnotherRunForAMomentIsWaitedFor) {
  TempDir app;
  std::filesystem::copy_file(cli, app / "morvi-cli");
  WriteStyle(app / "a.style", "A", "u", "i", kSmallLayout);
  ForeignStateLock other(app / "Morvi.ini");
  ASSERT_TRUE(other.held());
  std::thread release([&other] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    other.Release();
  });
  const CliResult r = RunCli(app / "morvi-cli", {(work / "red.bmp").string(), "--size", "40x30",
                                                 "--out", (work / "waited").string()});
  release.join();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(work / "waited.bmp"));
}

// A copy of morvi-cli in a folder of its own reads that folder's settings and styles.
TEST_F(ComposeCliTest, DefaultsComeFromTheProgramFolderWhichStaysUnchanged) {
  TempDir app;
  std::filesystem::copy_file(cli, app / "morvi-cli");
  WriteStyle(app / "a.style", "A", "u", "i",
             kSmallLayout + "[Layout]\nStartLeft=0\nStartTop=0\nBackColor=65280\n");
  WriteStyle(app / "b.style", "B", "u", "i", kSmallLayout);
  WriteSettingsFile(app / "Morvi.ini", {{"PictureType", "1"},
                                        {"Quality", "90"},
                                        {"Transparent", "0"},
                                        {"SetWallPaper", "1"},
                                        {"RateHold", "0"}});
  const std::string settings = ReadFile(app / "Morvi.ini");
  WritePicture(work / "tall.bmp", 2, 4, Qt::red, "BMP");
  // No display and no platform named: it runs offscreen and takes 1920 x 1080.
  const CliResult r =
      RunCli(app / "morvi-cli", {(work / "tall.bmp").string(), "--out", (work / "d").string()},
             {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, (work / "d.jpg").string() + "\n");
  const QImage image(QString::fromStdString((work / "d.jpg").string()));
  ASSERT_EQ(image.size(), QSize(1920, 1080));
  // RateHold 0: stretched over the whole board, so the top-right corner is the picture.
  const QColor corner = image.pixelColor(1900, 10);
  EXPECT_GT(corner.red(), 200);
  EXPECT_LT(corner.green(), 60);
  // The first listed style, with the panel at 100 - Transparent = 100 %: green at its corner.
  const QColor panel = image.pixelColor(2, 2);
  EXPECT_GT(panel.green(), 200);
  EXPECT_LT(panel.red(), 60);
  EXPECT_EQ(ReadFile(app / "Morvi.ini"), settings);
}

}  // namespace
}  // namespace morvi::test

namespace morvi::test {
namespace {

// The window program prints its usage like any command, without needing a display.
TEST(MorviProgram, HelpPrintsTheUsage) {
  for (const char* option : {"--help", "-h"}) {
    const ProgramRun run =
        RunProgram(BinDir() / "morvi", {option}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    EXPECT_EQ(run.exitCode, 0) << option << run.err;
    EXPECT_EQ(run.out.rfind("Usage: morvi [PICTURE]\n", 0), 0u) << run.out;
  }
  const ProgramRun version = RunProgram(BinDir() / "morvi", {"--version"},
                                        {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_EQ(version.out, "morvi " MORVI_VERSION "\n");
  EXPECT_EQ(version.err, "");
}

// An option the program does not know is refused before any window opens; Qt's own options
// are Qt's.
TEST(MorviProgram, AnUnknownOptionIsRefusedWithTheUsage) {
  const ProgramRun run = RunProgram(BinDir() / "morvi", {"-platform", "offscreen", "--versoin"});
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("morvi: unknown option: --versoin\n\nUsage: morvi [PICTURE]\n"),
            std::string::npos)
      << run.err;
}

TEST(MorviProgram, ArgumentsAreOptionsUntilTheDoubleDash) {
  struct Case {
    std::vector<std::string> args;
    bool help, version;
    std::string unknown;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {{}, false, false, "", {}},
      {{"a.jpg", "b.bmp"}, false, false, "", {"a.jpg", "b.bmp"}},
      {{"--version"}, false, true, "", {}},
      {{"a.jpg", "-h"}, true, false, "", {"a.jpg"}},
      {{"--", "--version", "-x.jpg"}, false, false, "", {"--version", "-x.jpg"}},
      {{"-x.jpg", "--bogus"}, false, false, "-x.jpg", {}},
      {{"-", ""}, false, false, "", {"-"}},  // "-" is a name; an empty argument is nothing
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"morvi"};
    for (const std::string& arg : c.args) argv.push_back(arg.c_str());
    const ProgramArguments parsed =
        ParseProgramArguments(static_cast<int>(argv.size()), argv.data());
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
    EXPECT_EQ(parsed.help, c.help);
    EXPECT_EQ(parsed.version, c.version);
    EXPECT_EQ(parsed.unknown, c.unknown);
    EXPECT_EQ(parsed.files, c.files);
  }
}

}  // namespace
}  // namespace morvi::test
