// morvi-cli refresh, run as the installed program: a drop on the window records the picture,
// and a refresh in a later month makes it again for that month, into the same file and onto
// the desktop; in the same month, or without what it needs, it changes nothing.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/messages.h"
#include "output/process_run.h"
#include "profiles/last_picture.h"
#include "tests/app/app_test_support.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/qt_environment.h"
#include "tests/support/test_support.h"

// One for the whole binary (the other test files use it too).
MORVI_QT_TEST_ENVIRONMENT(QGuiApplication);

namespace morvi::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::chrono::year_month_day kApril{2027y / std::chrono::April / 15d};

// The "[Setting]" section's lines as the file holds them.
std::string SettingSection(const fs::path& file) {
  const std::string text = ReadFile(file);
  const std::size_t begin = text.find("[Setting]");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find("\n[", begin) - begin);
}

class RefreshCliTest : public ::testing::Test {
 public:
  void SetUp() override {
    WritePicture(picture(), 40, 30, QColor(30, 90, 160), "BMP");
    fs::create_directories(tree.settings().parent_path());
    WriteSettingsFile(tree.settings(), {{"PictureType", "0"},
                                        {"Quality", "50"},
                                        {"Transparent", "40"},
                                        {"SetWallPaper", "0"},
                                        {"RateHold", "1"}});
  }
  fs::path picture() const { return tree.pictures() / "空 sky.bmp"; }
  fs::path output() const { return tree.documents() / "morvi.bmp"; }
  void DropInApril(bool wallpaper = false, std::int16_t type = 0, bool fill = false) {
    WindowDrop drop;
    drop.fill = fill;
    drop.picture = picture().string();
    drop.style = tree.smallStyle().string();
    drop.wallpaper = wallpaper;
    drop.pictureType = type;
    ASSERT_EQ(DropOnTheWindow(tree, drop, kApril).status, DropStatus::Done);
    ASSERT_EQ(LoadLastPicture(tree.settings()).status, LastPictureStatus::Found);
  }
  // What morvi-cli compose makes of the same picture and options for `month`.
  std::string ComposedFor(const std::string& month, const char* placement = "--stretch") {
    const fs::path base = tree.root() / ("compose-" + month);
    const CliResult r =
        tree.Run({"compose", picture().string(), "--size", "240x200", "--style",
                  tree.smallStyle().string(), placement, "--anchor", "2", "--panel", "60",
                  "--format", "bmp", "--month", month, "--out", base.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    return ReadFile(base.string() + ".bmp");
  }
  LastPicture Record() const { return LoadLastPicture(tree.settings()).record; }

  InstalledCli tree;
};

TEST_F(RefreshCliTest, ANewMonthMakesThePictureAgainForThatMonth) {
  DropInApril();
  const std::string april = ReadFile(output());
  ASSERT_EQ(april, ComposedFor("2027-04"));
  const std::string setting = SettingSection(tree.settings());

  const CliResult r = tree.Run({"refresh", "--today", "2027-05-02"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, output().string() + "\n");
  EXPECT_EQ(r.err, "");
  const std::string may = ReadFile(output());
  EXPECT_NE(may, april);
  EXPECT_EQ(may, ComposedFor("2027-05"));
  EXPECT_EQ(Record().Month, 2027y / std::chrono::May);
  EXPECT_EQ(Record().OutputFile, output().string());
  EXPECT_EQ(SettingSection(tree.settings()), setting);
  EXPECT_EQ(FolderContents(tree.documents()), std::vector<std::string>{"morvi.bmp"});

  // A year later, from December into January.
  ASSERT_EQ(tree.Run({"refresh", "--today=2028-01-01"}).code, 0);
  EXPECT_EQ(ReadFile(output()), ComposedFor("2028-01"));
  EXPECT_EQ(Record().Month, 2028y / std::chrono::January);
}

// A style that marks today makes a picture of the day: refresh makes it again on the next day
// and only then; a style that does not waits for the next month.
TEST_F(RefreshCliTest, APictureThatMarksTodayIsMadeAgainEachDayAndOnlyThen) {
  const fs::path style = tree.share() / "today.style";
  WriteStyle(style, "Today", "u", "i", kSmallLayout + "[Layout]\r\nTodayMark=1\r\n");
  WindowDrop drop;
  drop.picture = picture().string();
  drop.style = style.string();
  ASSERT_EQ(DropOnTheWindow(tree, drop, kApril).status, DropStatus::Done);
  EXPECT_EQ(Record().Day, 15);
  const std::string fifteenth = ReadFile(output());

  CliResult r = tree.Run({"refresh", "--today", "2027-04-15"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(Contains(r.err, messages::kRefreshUpToDate)) << r.err;

  r = tree.Run({"refresh", "--today", "2027-04-16"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, output().string() + "\n");
  EXPECT_EQ(Record().Day, 16);
  EXPECT_FALSE(ReadFile(output()) == fifteenth);  // the frame moved on a day
  r = tree.Run({"refresh", "--today", "2027-04-16"});
  EXPECT_EQ(r.out, "");

  // The style no longer marks today: the next day is nothing to do, the next month is, and
  // the record no longer names a day.
  WriteStyle(style, "Today", "u", "i", kSmallLayout);
  EXPECT_EQ(tree.Run({"refresh", "--today", "2027-04-17"}).out, "");
  ASSERT_EQ(tree.Run({"refresh", "--today", "2027-05-01"}).code, 0);
  EXPECT_EQ(Record().Day, 0);
}

// The automatic panel is redone from the new month's picture, and stored for the window.
TEST_F(RefreshCliTest, TheAutomaticPanelIsMadeAgain) {
  WritePicture(picture(), 40, 30, QColor(250, 250, 240), "BMP");
  WindowDrop drop;
  drop.picture = picture().string();
  drop.style = tree.smallStyle().string();
  drop.panelAuto = true;
  ASSERT_EQ(DropOnTheWindow(tree, drop, kApril).status, DropStatus::Done);
  EXPECT_TRUE(Record().PanelAuto);
  EXPECT_TRUE(Contains(SettingSection(tree.settings()), "PanelAuto=1"));
  auto composed = [&](const std::string& month, const char* panel) {
    const fs::path base = tree.root() / ("compose-" + month + panel);
    const CliResult r =
        tree.Run({"compose", picture().string(), "--size", "240x200", "--style",
                  tree.smallStyle().string(), "--stretch", "--anchor", "2", "--panel", panel,
                  "--format", "bmp", "--month", month, "--out", base.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    return ReadFile(base.string() + ".bmp");
  };
  ASSERT_TRUE(ReadFile(output()) == composed("2027-04", "auto"));
  ASSERT_FALSE(ReadFile(output()) == composed("2027-04", "60"));
  ASSERT_EQ(tree.Run({"refresh", "--today", "2027-05-02"}).code, 0);
  EXPECT_TRUE(ReadFile(output()) == composed("2027-05", "auto"));
  EXPECT_TRUE(Record().PanelAuto);
}

// A picture that filled the board fills it again, and the drop stored the choice for the window.
TEST_F(RefreshCliTest, AFilledPictureIsFilledAgain) {
  // Not one colour, so that a stretched picture differs from a filled one.
  QImage ramp(40, 30, QImage::Format_RGB32);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ramp.setPixel(x, y, qRgb(x * 6, y * 8, 100));
  ASSERT_TRUE(ramp.save(QString::fromStdString(picture().string()), "BMP"));
  DropInApril(false, 0, true);
  EXPECT_TRUE(Record().Fill);
  EXPECT_TRUE(Contains(SettingSection(tree.settings()), "Fill=1"));
  ASSERT_TRUE(ReadFile(output()) == ComposedFor("2027-04", "--fill"));
  ASSERT_FALSE(ReadFile(output()) == ComposedFor("2027-04"));
  ASSERT_EQ(tree.Run({"refresh", "--today", "2027-05-02"}).code, 0);
  EXPECT_TRUE(ReadFile(output()) == ComposedFor("2027-05", "--fill"));
  EXPECT_TRUE(Record().Fill);
}

TEST_F(RefreshCliTest, TheSameMonthIsNothingToDoUnlessForced) {
  DropInApril();
  const std::string ini = ReadFile(tree.settings());
  const auto written = fs::last_write_time(output());
  const CliResult r = tree.Run({"refresh", "--today", "2027-04-30"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(Contains(r.err, messages::kRefreshUpToDate)) << r.err;
  EXPECT_EQ(fs::last_write_time(output()), written);
  EXPECT_EQ(ReadFile(tree.settings()), ini);

  fs::remove(output());
  const CliResult forced = tree.Run({"refresh", "--force", "--today", "2027-04-30"});
  EXPECT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(forced.out, output().string() + "\n");
  EXPECT_EQ(ReadFile(output()), ComposedFor("2027-04"));
}

TEST_F(RefreshCliTest, WhatCannotBeMadeAgainChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(RefreshCliTest&)> spoil;
    std::string message;
  };
  const Case cases[] = {
      {"picture moved",
       [](RefreshCliTest& t) { fs::rename(t.picture(), t.tree.pictures() / "moved.bmp"); },
       messages::kRefreshPictureGone},
      {"style file gone", [](RefreshCliTest& t) { fs::remove(t.tree.smallStyle()); },
       messages::kRefreshStyleGone},
      {"record damaged",
       [](RefreshCliTest& t) {
         std::string text = ReadFile(t.tree.settings());
         text.replace(text.find("Month=2027-04"), 13, "Month=April");
         WriteFile(t.tree.settings(), text);
       },
       messages::kRefreshBrokenRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropInApril();
    c.spoil(*this);
    const std::string ini = ReadFile(tree.settings());
    const std::string picture = ReadFile(output());
    const CliResult r = tree.Run({"refresh", "--today", "2027-05-02"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    EXPECT_EQ(ReadFile(tree.settings()), ini);
    EXPECT_EQ(ReadFile(output()), picture);
    EXPECT_EQ(FolderContents(tree.documents()), std::vector<std::string>{"morvi.bmp"});
    WritePicture(this->picture(), 40, 30, QColor(30, 90, 160), "BMP");
    WriteStyle(tree.smallStyle(), "Small", "u", "i", kSmallLayout);
  }
  // The source picture's message names it.
  DropInApril();
  fs::remove(picture());
  EXPECT_TRUE(Contains(tree.Run({"refresh", "--today", "2027-05-02"}).err, picture().string()));
}

TEST_F(RefreshCliTest, NothingRecordedYetSaysSoAndCreatesNothing) {
  InstalledCli fresh;
  const CliResult r = fresh.Run({"refresh"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(Contains(r.err, messages::kRefreshNoRecord)) << r.err;
  EXPECT_TRUE(Contains(r.err, fresh.settings().string())) << r.err;
  EXPECT_FALSE(fs::exists(fresh.settings().parent_path()));
  // A settings file of the window's without a record is the same.
  DropInApril();
  std::string text = ReadFile(tree.settings());
  WriteFile(tree.settings(), text.substr(0, text.find("[LastPicture]")));
  EXPECT_TRUE(Contains(tree.Run({"refresh"}).err, messages::kRefreshNoRecord));
}

TEST_F(RefreshCliTest, BadArgumentsExitWithTwo) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"refresh", "--today"},
           {"refresh", "--today", "2027-02-30"},
           {"refresh", "--today", "2027-5-02"},
           {"refresh", "--today=tomorrow"},
           {"refresh", "--forced"},
           {"refresh", "picture.bmp"},
       }) {
    SCOPED_TRACE(args.back());
    const CliResult r = tree.Run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err, "");
  }
  const CliResult help = tree.Run({"refresh", "--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(Contains(help.out, "--force"));
}

// The desktop caches a wallpaper by its path: every refresh hands it a copy under a new name.
TEST_F(RefreshCliTest, TheWallpaperIsSetAgainUnderAFreshName) {
  tree.AddFake("feh", "cli/fixtures/fake_tool.sh");
  DropInApril(/*wallpaper=*/true);
  const CliResult r = tree.Run({"refresh", "--today", "2027-05-02"}, {"MORVI_DESKTOP=x11"});
  ASSERT_EQ(r.code, 0) << r.err;
  auto calls = tree.Calls("feh");
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), 3u);
  EXPECT_EQ(calls[0][0], "--bg-center");
  const fs::path first = calls[0][2];
  EXPECT_EQ(first.parent_path(), tree.wallpapers() / "x11");
  EXPECT_EQ(ReadFile(first), ReadFile(output()));
  EXPECT_EQ(ReadFile(first), ComposedFor("2027-05"));

  const CliResult again =
      tree.Run({"refresh", "--force", "--today", "2027-05-03"}, {"MORVI_DESKTOP=x11"});
  ASSERT_EQ(again.code, 0) << again.err;
  calls = tree.Calls("feh");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[1][2], first.string());
  EXPECT_EQ(FolderContents(tree.wallpapers() / "x11"),
            std::vector<std::string>{fs::path(calls[1][2]).filename().string()});
}

TEST_F(RefreshCliTest, AWallpaperThatCouldNotBeSetIsTriedAgainNextTime) {
  tree.AddFake("feh", "cli/fixtures/fake_tool.sh");
  tree.SetFakeExit("feh", 1);
  DropInApril(/*wallpaper=*/true);
  const CliResult failed = tree.Run({"refresh", "--today", "2027-05-02"}, {"MORVI_DESKTOP=x11"});
  EXPECT_EQ(failed.code, 1);
  EXPECT_TRUE(Contains(failed.err, messages::kWallpaperFailed)) << failed.err;
  EXPECT_TRUE(Contains(failed.err, messages::kRefreshRetryLater)) << failed.err;
  EXPECT_EQ(ReadFile(output()), ComposedFor("2027-05"));  // the picture itself is new
  EXPECT_EQ(Record().Month, 2027y / std::chrono::April);

  tree.SetFakeExit("feh", 0);
  const CliResult next = tree.Run({"refresh", "--today", "2027-05-03"}, {"MORVI_DESKTOP=x11"});
  EXPECT_EQ(next.code, 0) << next.err;
  EXPECT_EQ(tree.Calls("feh").size(), 2u);
  EXPECT_EQ(Record().Month, 2027y / std::chrono::May);
}

TEST_F(RefreshCliTest, AJpegWithTheWallpaperBoxTickedIsOnlyWritten) {
  tree.AddFake("feh", "cli/fixtures/fake_tool.sh");
  DropInApril(/*wallpaper=*/true, /*type=*/1);
  const CliResult r = tree.Run({"refresh", "--today", "2027-05-02"}, {"MORVI_DESKTOP=x11"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, (tree.documents() / "morvi.jpg").string() + "\n");
  EXPECT_EQ(r.err, "");  // no WallpaperNeedsBmp every month
  EXPECT_TRUE(tree.Calls("feh").empty());
  EXPECT_EQ(Record().Month, 2027y / std::chrono::May);
}

}  // namespace
}  // namespace morvi::test

namespace morvi::test {
namespace {

namespace fs = std::filesystem;

// "Monitors: N" and one xrandr line per "WxH+X+Y" of `layout`, the first the primary.
std::string XrandrMonitors(const std::vector<std::string>& layout) {
  std::string text = "Monitors: " + std::to_string(layout.size()) + "\n";
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const std::string& m = layout[i];
    const std::size_t x = m.find('x'), plus = m.find_first_of("+-", x);
    text += " " + std::to_string(i) + ": +" + (i == 0 ? "*" : "") + "OUT" + std::to_string(i) +
            " " + m.substr(0, x) + "/300x" + m.substr(x + 1, plus - x - 1) + "/200" +
            m.substr(plus) + "  OUT" + std::to_string(i) + "\n";
  }
  return text;
}

QSize SizeOf(const fs::path& file) { return QImage(QString::fromStdString(file.string())).size(); }

// A wallpaper made for two monitors: refresh makes both again, then follows the monitors as
// xrandr lists them at the next login: a third one added, then one alone.
TEST(RefreshMonitors, EveryMonitorIsRedrawnAndAChangedLayoutIsPickedUp) {
  InstalledCli tree;
  const fs::path picture = tree.pictures() / "sky.bmp";
  WritePicture(picture, 40, 30, QColor(30, 90, 160), "BMP");
  fs::create_directories(tree.settings().parent_path());
  fs::create_directories(tree.documents());
  LastPicture record;
  record.Picture = picture.string();
  record.BoardWidth = 240;
  record.BoardHeight = 200;
  record.StyleFile = tree.smallStyle().string();
  record.SetWallPaper = true;
  record.Month = std::chrono::year{2027} / std::chrono::April;
  record.OutputFile = (tree.documents() / "morvi.bmp").string();
  record.Monitors = "240x200+0+0,200x240+240+0";
  ASSERT_TRUE(SaveLastPicture(tree.settings(), record).ok);
  tree.AddFake("feh", "cli/fixtures/fake_tool.sh");
  tree.AddFake("xrandr", "cli/fixtures/fake_xrandr.sh");
  const std::vector<std::string> env{"MORVI_DESKTOP=x11", "DISPLAY=:97"};
  auto listed = [&](const std::vector<std::string>& layout) {
    WriteFile(tree.fakeDir() / "xrandr.stdout", XrandrMonitors(layout));
  };
  const fs::path a = tree.documents() / "morvi.bmp", b = tree.documents() / "morvi-2.bmp",
                 c = tree.documents() / "morvi-3.bmp";

  // A new month, the same monitors: both pictures, both on the desktop.
  listed({"240x200+0+0", "200x240+240+0"});
  CliResult r = tree.Run({"refresh", "--today", "2027-05-02"}, env);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, a.string() + "\n" + b.string() + "\n");
  EXPECT_EQ(SizeOf(a), QSize(240, 200));
  EXPECT_EQ(SizeOf(b), QSize(200, 240));
  auto calls = tree.Calls("feh");
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), 4u);
  EXPECT_EQ(ReadFile(calls[0][2]), ReadFile(a));
  EXPECT_EQ(ReadFile(calls[0][3]), ReadFile(b));
  EXPECT_EQ(LoadLastPicture(tree.settings()).record.Month,
            std::chrono::year{2027} / std::chrono::May);

  // The same month and monitors: nothing to do.
  r = tree.Run({"refresh", "--today", "2027-05-03"}, env);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(tree.Calls("feh").size(), 1u);

  // A third monitor, left of the others: drawn for at once, within the month.
  listed({"240x200+0+0", "200x240+240+0", "320x200-320+0"});
  r = tree.Run({"refresh", "--today", "2027-05-04"}, env);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(SizeOf(c), QSize(320, 200));
  calls = tree.Calls("feh");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].size(), 5u);
  EXPECT_EQ(LoadLastPicture(tree.settings()).record.Monitors,
            "240x200+0+0,200x240+240+0,320x200-320+0");

  // One monitor alone, of another size: the one board of its size.
  listed({"300x180+0+0"});
  r = tree.Run({"refresh", "--today", "2027-05-05"}, env);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, a.string() + "\n") << r.err;
  EXPECT_EQ(SizeOf(a), QSize(300, 180));
  calls = tree.Calls("feh");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].size(), 3u);
  const LastPicture after = LoadLastPicture(tree.settings()).record;
  EXPECT_EQ(after.Monitors, "");
  EXPECT_EQ(after.BoardWidth, 300);
}

// compose --monitors: a picture per monitor beside --out, each at its monitor's size.
TEST(ComposeMonitors, APicturePerMonitorAndBadLayoutsRefused) {
  InstalledCli tree;
  const fs::path picture = tree.pictures() / "sky.bmp";
  WritePicture(picture, 40, 30, QColor(30, 90, 160), "BMP");
  const std::string out = (tree.root() / "out").string();
  const CliResult r =
      tree.Run({"compose", picture.string(), "--style", tree.smallStyle().string(), "--monitors",
                "240x200+0+0,200x240+240+0,240x200+0+0", "--out", out});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, out + ".bmp\n" + out + "-2.bmp\n");  // the mirror is left out
  EXPECT_EQ(SizeOf(out + "-2.bmp"), QSize(200, 240));
  EXPECT_FALSE(fs::exists(tree.settings()));

  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--monitors", "240x200"},
        std::vector<std::string>{"--monitors", "240x200+0+0", "--size", "10x10"},
        std::vector<std::string>{"--monitors"}}) {
    std::vector<std::string> args{"compose", picture.string(), "--out", out};
    args.insert(args.end(), bad.begin(), bad.end());
    const CliResult refused = tree.Run(args);
    EXPECT_EQ(refused.code, 2) << bad[0] << " " << refused.err;
    EXPECT_NE(refused.err.find("monitors"), std::string::npos) << refused.err;
  }
}

}  // namespace
}  // namespace morvi::test

namespace morvi::test {
namespace {

// The whole way, with the real gsettings: landscape 1920 x 1080 and portrait 1080 x 1920 to
// its right become one spanned 3000 x 1920 wallpaper, the two monitors' pictures in it.
TEST(ComposeMonitors, GnomeGetsTheSpannedDesktop) {
  InstalledCli tree;
  if (!tree.AddReal("gsettings")) GTEST_SKIP() << "gsettings is not installed (libglib2.0-bin)";
  const fs::path picture = tree.pictures() / "sky.bmp";
  WritePicture(picture, 40, 30, QColor(30, 90, 160), "BMP");
  const std::vector<std::string> env{"MORVI_DESKTOP=gnome", "GSETTINGS_BACKEND=keyfile"};
  const std::string out = (tree.root() / "out").string();
  const CliResult r =
      tree.Run({"compose", picture.string(), "--style", tree.smallStyle().string(), "--monitors",
                "1920x1080+0+0,1080x1920+1920+0", "--wallpaper", "--out", out},
               env);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, out + ".bmp\n" + out + "-2.bmp\n" + out + "-desktop.bmp\n");
  const ProcessRun get = RunTool(FindTool("gsettings", "/usr/bin:/bin"),
                                 {"get", "org.gnome.desktop.background", "picture-options"},
                                 tree.Desktop(env).vars, std::chrono::milliseconds(10000));
  EXPECT_EQ(get.out, "'spanned'\n") << get.err;
  const std::vector<std::string> copies = FolderContents(tree.wallpapers() / "gnome");
  ASSERT_EQ(copies.size(), 1u);
  const QImage shown(QString::fromStdString((tree.wallpapers() / "gnome" / copies[0]).string()));
  ASSERT_EQ(shown.size(), QSize(3000, 1920));
  const QImage landscape(QString::fromStdString(out + ".bmp"));
  const QImage portrait(QString::fromStdString(out + "-2.bmp"));
  EXPECT_EQ(shown.copy(0, 0, 1920, 1080), landscape);
  EXPECT_EQ(shown.copy(1920, 0, 1080, 1920), portrait);
  EXPECT_EQ(shown.pixel(100, 1500) & 0xFFFFFFu, 0u);  // below the landscape monitor: black
}

}  // namespace
}  // namespace morvi::test
