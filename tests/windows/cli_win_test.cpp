// morvi-cli.exe and the pipeline's desktop on Windows, under Wine: the program run from a
// folder named in Japanese reads Morvi.ini and its styles beside itself and writes a picture
// named in Japanese; refresh sets the wallpaper again only while it is Morvi's; the timer
// verbs register the daily refresh and remove it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/messages.h"
#include "files/path_text.h"
#include "profiles/last_picture.h"
#include "profiles/wallpaper_record.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/test_support.h"
#include "windows/desktop_service_win.h"
#include "windows/desktop_win.h"
#include "windows/refresh_task_win.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

fs::path Named(const char8_t* name) { return fs::path(name); }

// A copy of the program with its data files in a folder named in Japanese, as the zip
// unpacks it, plus a style of its own named in Japanese.
struct ProgramFolder {
  test::TempDir dir;
  fs::path folder = dir.path() / Named(u8"カレンダー・プログラム");
  fs::path cli = folder / "morvi-cli.exe";
  ProgramFolder() {
    fs::create_directories(folder);
    fs::copy_file(test::BinProgram("morvi-cli"), cli);
    for (const fs::directory_entry& entry : fs::directory_iterator(test::BinDir())) {
      const fs::path name = entry.path().filename();
      if (name == "morvi.dat" || name.extension() == ".style")
        fs::copy_file(entry.path(), folder / name);
    }
    // "独自" in Shift_JIS, as the style files are written.
    test::WriteFile(folder / Named(u8"独自.style"),
                    "[StyleInfo]\r\nName=\x93\xc6\x8e\xa9\r\nUser=test\r\nInfo=own\r\n");
  }
  // A one-colour picture `name` in the folder `where`, made beside the program's.
  fs::path Picture(const char8_t* where, const char8_t* name, std::int32_t width,
                   std::int32_t height, std::uint32_t rgb) const {
    const fs::path picture = dir.path() / Named(where) / Named(name);
    fs::create_directories(picture.parent_path());
    test::WriteFile(picture, test::OneColourBmp(width, height, rgb));
    return picture;
  }
  // morvi-cli compose of `picture` into `out` (+ its extension), with `options`.
  test::ProgramRun Compose(const fs::path& picture, const fs::path& out,
                           std::vector<std::string> options) const {
    std::vector<std::string> args = {"compose", PathText(picture), "--out", PathText(out)};
    args.insert(args.end(), options.begin(), options.end());
    return test::RunProgram(cli, args);
  }
};

TEST(WindowsCli, ComposesWithTheSettingsAndStylesBesideTheProgram) {
  ProgramFolder program;
  // JPEG at quality 90: what this Morvi.ini says, and nothing else would.
  test::WriteFile(program.folder / "Morvi.ini", "[Setting]\r\nPictureType=1\r\nQuality=90\r\n");
  const fs::path picture = program.Picture(u8"写真 フォルダ", u8"赤い花.bmp", 64, 48, 0xFF0000);
  const fs::path out = picture.parent_path() / Named(u8"一月の画像");
  const test::ProgramRun run = program.Compose(
      picture, out, {"--size", "320x240", "--style", PathText(Named(u8"独自.style"))});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  fs::path written = out;
  written += ".jpg";
  // One line, ended as Windows' text mode ends it.
  EXPECT_EQ(run.out, PathText(written) + "\r\n");
  const std::string jpeg = test::ReadFile(written);
  ASSERT_GE(jpeg.size(), 2u);
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
}

TEST(WindowsCli, TheWrittenBmpHoldsThePictureOutsideTheCalendar) {
  ProgramFolder program;
  const fs::path picture = program.Picture(u8"出力", u8"青.bmp", 40, 30, 0x1040C0);
  const fs::path out = picture.parent_path() / Named(u8"カレンダー");
  const test::ProgramRun run =
      program.Compose(picture, out, {"--size", "800x600", "--format", "bmp", "--anchor", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  fs::path written = out;
  written += ".bmp";
  const std::string bmp = test::ReadFile(written);
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(test::SizeOfBmp(bmp).width, 800);
  EXPECT_EQ(test::SizeOfBmp(bmp).height, 600);
  // The calendar lies in the bottom-right corner (basic.style).
  EXPECT_EQ(test::BmpPixel(bmp, 0, 0), 0x1040C0u);
  // compose writes no settings: the program's folder holds what it held.
  EXPECT_FALSE(fs::exists(program.folder / "Morvi.ini"));
}

TEST(WindowsCli, AMissingStyleIsToldAndNothingIsWritten) {
  ProgramFolder program;
  const fs::path picture = program.Picture(u8"絵", u8"a.bmp", 8, 8, 0);
  const fs::path out = picture.parent_path() / "out";
  const test::ProgramRun run = program.Compose(
      picture, out, {"--size", "64x64", "--style", PathText(Named(u8"無い.style"))});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("no such style file"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(picture.parent_path() / "out.bmp"));
}

// What a wallpaper drop of `picture` on a 320 x 240 board into `out` left in January 2027:
// the picture (in another colour than the picture's now), shown as the wallpaper, and the
// record and the note of it in `settings`.
void JanuaryDrop(const fs::path& picture, const fs::path& out, const fs::path& settings) {
  test::WriteFile(out, test::OneColourBmp(320, 240, 0x000000));
  ASSERT_TRUE(SetWindowsWallpaper(out).ok);
  LastPicture record;
  record.Picture = PathText(picture);
  record.BoardWidth = 320;
  record.BoardHeight = 240;
  record.SetWallPaper = true;
  record.Month = std::chrono::year{2027} / std::chrono::January;
  record.OutputFile = PathText(out);
  ASSERT_TRUE(SaveLastPicture(settings, record).ok);
  ASSERT_TRUE(
      SaveWallpaperRecord(settings, kWindowsDesktopName, WallpaperRecord{true, false, "", ""}).ok);
}

// The daily refresh of a new month: the picture made again into the same file, the wallpaper
// set to it, the month recorded; the names in the record are the UTF-8 of Japanese paths.
TEST(WindowsCli, RefreshRedrawsTheWallpaperOfANewMonth) {
  ProgramFolder program;
  const fs::path picture = program.Picture(u8"写真", u8"海.bmp", 64, 48, 0x3070A0);
  const fs::path out = picture.parent_path() / Named(u8"壁紙.bmp");
  const fs::path settings = program.folder / "Morvi.ini";
  JanuaryDrop(picture, out, settings);

  const test::ProgramRun run = test::RunProgram(program.cli, {"refresh", "--today", "2027-02-01"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, PathText(out) + "\r\n");
  EXPECT_EQ(test::BmpPixel(test::ReadFile(out), 0, 0), 0x3070A0u);
  std::error_code ec;
  EXPECT_TRUE(fs::equivalent(WindowsWallpaper(), out, ec)) << PathText(WindowsWallpaper());
  const LastPictureLoad after = LoadLastPicture(settings);
  ASSERT_EQ(after.status, LastPictureStatus::Found);
  EXPECT_EQ(after.record.Month, std::chrono::year{2027} / std::chrono::February);
}

// A wallpaper the user chose since is theirs: refresh makes the picture and leaves it shown.
TEST(WindowsCli, RefreshLeavesTheUsersOwnWallpaper) {
  ProgramFolder program;
  const fs::path picture = program.Picture(u8"写真", u8"山.bmp", 64, 48, 0x205020);
  const fs::path out = picture.parent_path() / Named(u8"壁紙.bmp");
  const fs::path theirs = program.Picture(u8"私の", u8"好きな絵.bmp", 16, 16, 0x808080);
  JanuaryDrop(picture, out, program.folder / "Morvi.ini");
  ASSERT_TRUE(SetWindowsWallpaper(theirs).ok);  // the user's choice since

  const test::ProgramRun run = test::RunProgram(program.cli, {"refresh", "--today", "2027-02-01"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find(messages::kRefreshWallpaperLeftToUser), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_regular_file(out));
  std::error_code ec;
  EXPECT_TRUE(fs::equivalent(WindowsWallpaper(), theirs, ec)) << PathText(WindowsWallpaper());
}

// install-timer registers the copy that runs it, uninstall-timer removes it, and says so when
// there was nothing to remove.
TEST(WindowsCli, TheTimerVerbsRegisterAndRemoveTheDailyRefresh) {
  ProgramFolder program;
  const test::ProgramRun installed = test::RunProgram(program.cli, {"install-timer"});
  ASSERT_EQ(installed.exitCode, 0) << installed.err;
  fs::path registered;
  const WindowsRefreshKind kind = InstalledWindowsRefresh(&registered);
  ASSERT_NE(kind, WindowsRefreshKind::None);
  EXPECT_EQ(installed.out,
            std::string(kind == WindowsRefreshKind::Scheduler ? messages::kTimerInstalled
                                                              : messages::kAutostartInstalled) +
                "\r\n");
  std::error_code ec;
  EXPECT_TRUE(fs::equivalent(registered, program.cli, ec)) << PathText(registered);

  const test::ProgramRun removed = test::RunProgram(program.cli, {"uninstall-timer"});
  ASSERT_EQ(removed.exitCode, 0) << removed.err;
  EXPECT_EQ(removed.out, std::string(messages::kTimerUninstalled) + "\r\n");
  EXPECT_EQ(InstalledWindowsRefresh(), WindowsRefreshKind::None);
  const test::ProgramRun again = test::RunProgram(program.cli, {"uninstall-timer"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, std::string(messages::kTimerNotInstalled) + "\r\n");
}

TEST(WindowsDesktopService, AWallpaperSetThroughTheInterfaceIsMorvis) {
  test::TempDir dir;
  const fs::path picture = dir.path() / Named(u8"壁紙.bmp");
  test::WriteFile(picture, test::OneColourBmp(16, 16, 0x008000));
  WindowsDesktop desktop;
  const WallpaperResult set = desktop.SetWallpaper(picture);
  ASSERT_TRUE(set.ok) << set.reason;
  EXPECT_EQ(set.backend, kWindowsDesktopName);
  EXPECT_EQ(WindowsWallpaperState({picture}).owner, WallpaperOwner::Morvi);
  // Another picture is the user's.
  const fs::path theirs = dir.path() / "theirs.bmp";
  test::WriteFile(theirs, test::OneColourBmp(16, 16, 0x000080));
  EXPECT_EQ(WindowsWallpaperState({theirs}).owner, WallpaperOwner::User);
  const WallpaperState state = WindowsWallpaperState({theirs, picture});
  EXPECT_EQ(state.owner, WallpaperOwner::Morvi);
  EXPECT_TRUE(state.keptAcrossSessions);
  EXPECT_EQ(state.desktop, kWindowsDesktopName);
}

// Morvi's only while every monitor shows one of the drop's pictures.
TEST(WindowsDesktopService, EveryMonitorMustShowOneOfMorvisPictures) {
  test::TempDir dir;
  const fs::path primary = dir.path() / "morvi.bmp";
  const fs::path second = dir.path() / "morvi-2.bmp";
  const fs::path theirs = dir.path() / "theirs.bmp";
  for (const fs::path& file : {primary, second, theirs})
    test::WriteFile(file, test::OneColourBmp(4, 4, 0));
  const std::vector<fs::path> morvis = {primary, second};
  auto owner = [&morvis](std::vector<fs::path> pictures) {
    std::vector<ShownWallpaper> shown;
    for (fs::path& picture : pictures) shown.push_back({WindowsMonitor{}, std::move(picture)});
    return WallpaperStateOf(shown, morvis).owner;
  };
  EXPECT_EQ(owner({primary, second}), WallpaperOwner::Morvi);
  EXPECT_EQ(owner({primary, primary}), WallpaperOwner::Morvi);  // one picture on both
  EXPECT_EQ(owner({primary, theirs}), WallpaperOwner::User);
  EXPECT_EQ(owner({primary, fs::path()}), WallpaperOwner::User);  // a plain colour
  EXPECT_EQ(owner({}), WallpaperOwner::User);
}

TEST(WindowsDesktopService, AMissingPictureIsNotSet) {
  test::TempDir dir;
  WindowsDesktop desktop;
  const WallpaperResult set = desktop.SetWallpaper(dir.path() / "none.bmp");
  EXPECT_FALSE(set.ok);
  EXPECT_EQ(set.problem, WallpaperProblem::PictureMissing);
  EXPECT_FALSE(desktop.OpenPreview(dir.path() / "none.bmp"));
}

}  // namespace
}  // namespace morvi
