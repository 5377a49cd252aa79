// The five program settings in "Morvi.ini": defaults, the file a first save creates, number
// conversion, and values that are not the program's own.

#include "profiles/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "tests/profiles/profile_fixtures.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

bool SameSettings(const Settings& a, const Settings& b) {
  return a.Quality == b.Quality && a.PictureType == b.PictureType &&
         a.Transparent == b.Transparent && a.SetWallPaper == b.SetWallPaper &&
         a.RateHold == b.RateHold;
}

TEST(Settings, NoFileGivesTheDefaultsAndCreatesNothing) {
  test::TempDir dir;
  const Settings s = LoadSettings(dir / "Morvi.ini");
  EXPECT_EQ(s.PictureType, 0);
  EXPECT_EQ(s.Quality, 50);
  EXPECT_EQ(s.Transparent, 40);
  EXPECT_EQ(s.SetWallPaper, 0);
  EXPECT_EQ(s.RateHold, 1);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Settings, FirstSaveCreatesTheFiveKeysInOrder) {
  test::TempDir dir;
  Settings s;
  s.Quality = 85;
  s.PictureType = 1;
  const WriteResult r = SaveSettings(dir / "Morvi.ini", s);
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(test::ReadFile(dir / "Morvi.ini"),
            "[Setting]\r\nPictureType=1\r\nQuality=85\r\nTransparent=40\r\nSetWallPaper=0\r\n"
            "RateHold=1\r\n");
  EXPECT_TRUE(SameSettings(LoadSettings(dir / "Morvi.ini"), s));
}

TEST(Settings, NegativesAndOddValuesSurviveASaveAndALoad) {
  test::TempDir dir;
  Settings s;
  s.Quality = -1;
  s.PictureType = 5;  // not a format: stays 5, the options dialog shows BMP
  s.Transparent = -32768;
  s.SetWallPaper = 32767;
  s.RateHold = 0;
  ASSERT_TRUE(SaveSettings(dir / "Morvi.ini", s).ok);
  EXPECT_EQ(test::ReadFile(dir / "Morvi.ini"),
            "[Setting]\r\nPictureType=5\r\nQuality=-1\r\nTransparent=-32768\r\n"
            "SetWallPaper=32767\r\nRateHold=0\r\n");
  EXPECT_TRUE(SameSettings(LoadSettings(dir / "Morvi.ini"), s));
}

TEST(Settings, SaveRewritesTheKeysInPlaceAndKeepsTheRest) {
  test::TempDir dir;
  const std::string before =
      "; written by hand\r\n[Window]\r\nLeft=10\r\n[setting]\r\nquality = 70\r\nExtra=keep\r\n"
      "RATEHOLD=0\r\n";
  test::WriteFile(dir / "Morvi.ini", before);
  Settings s = LoadSettings(dir / "Morvi.ini");
  EXPECT_EQ(s.Quality, 70);
  EXPECT_EQ(s.RateHold, 0);
  s.Quality = 90;
  ASSERT_TRUE(SaveSettings(dir / "Morvi.ini", s).ok);
  EXPECT_EQ(
      test::ReadFile(dir / "Morvi.ini"),
      "; written by hand\r\n[Window]\r\nLeft=10\r\n[setting]\r\nquality = 90\r\nExtra=keep\r\n"
      "RATEHOLD=0\r\nPictureType=0\r\nTransparent=40\r\nSetWallPaper=0\r\n");
}

// Morvi's own keys, which the original ignores: a file that never had one is written as it
// always was; once set, the key is written and stays, so that turning it off is stored too.
TEST(Settings, MorvisOwnKeysAreWrittenOnceSetAndThenKept) {
  test::TempDir dir;
  const fs::path file = dir / "Morvi.ini";
  const std::string original =
      "[Setting]\r\nPictureType=0\r\nQuality=50\r\nTransparent=40\r\nSetWallPaper=0\r\n"
      "RateHold=1\r\n";
  test::WriteFile(file, original);
  Settings s = LoadSettings(file);
  ASSERT_TRUE(SaveSettings(file, s).ok);
  EXPECT_EQ(test::ReadFile(file), original);

  // Each key in turn; a file without PanelAuto keeps the fixed panel it had.
  std::string kept;  // what the keys before it left
  for (const auto& [key, field] :
       {std::pair{"Fill", &Settings::Fill}, std::pair{"PanelAuto", &Settings::PanelAuto}}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(s.*field, 0);
    s.*field = 1;
    ASSERT_TRUE(SaveSettings(file, s).ok);
    EXPECT_EQ(test::ReadFile(file), original + kept + key + "=1\r\n");
    s = LoadSettings(file);
    EXPECT_EQ(s.*field, 1);
    s.*field = 0;
    ASSERT_TRUE(SaveSettings(file, s).ok);
    kept += std::string(key) + "=0\r\n";
    EXPECT_EQ(test::ReadFile(file), original + kept);
    EXPECT_EQ(LoadSettings(file).*field, 0);
  }
}

// A first run, with no settings file at all, starts with the automatic panel; its first save
// keeps it.
TEST(Settings, AFirstRunStartsWithTheAutomaticPanel) {
  test::TempDir dir;
  Settings s = LoadSettings(dir / "Morvi.ini");
  EXPECT_EQ(s.PanelAuto, 1);
  EXPECT_EQ(s.Transparent, 40);
  ASSERT_TRUE(SaveSettings(dir / "Morvi.ini", s).ok);
  EXPECT_EQ(LoadSettings(dir / "Morvi.ini").PanelAuto, 1);
  test::WriteFile(dir / "old.ini", "[Setting]\r\nTransparent=40\r\n");
  EXPECT_EQ(LoadSettings(dir / "old.ini").PanelAuto, 0);
  test::WriteFile(dir / "empty.ini", "");
  EXPECT_EQ(LoadSettings(dir / "empty.ini").PanelAuto, 0);
}

TEST(Settings, NumbersRoundHalvesToEvenAndBadValuesTakeTheDefault) {
  const struct {
    const char* text;
    std::int16_t quality;  // default 50
  } cases[] = {
      {"12.5", 12},
      {"13.5", 14},
      {"-2.5", -2},
      {" 7 ", 7},
      {"1e2", 100},
      {"+3", 3},
      {"32767", 32767},
      {"-32768", -32768},
      {"32767.4", 32767},
      // left to the program: not written by it, so the default
      {"32768", 50},
      {"-32769", 50},
      {"32767.5", 50},
      {"70000", 50},
      {"", 50},
      {"abc", 50},
      {"5abc", 50},
      {"0x10", 50},
      {"1e999", 50},
      {"\"\"", 50},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    test::WriteFile(dir / "Morvi.ini", std::string("[Setting]\r\nQuality=") + c.text +
                                           "\r\nRateHold=" + c.text + "\r\n");
    const Settings s = LoadSettings(dir / "Morvi.ini");
    EXPECT_EQ(s.Quality, c.quality) << c.text;
    // Each key falls back to its own default.
    EXPECT_EQ(s.RateHold, c.quality == 50 ? 1 : c.quality) << c.text;
  }
}

TEST(Settings, FailedSaveIsReportedAndLeavesTheOldFile) {
  MORVI_POSIX_ONLY("a folder's write permission");
  test::TempDir dir;
  const std::string before = "[Setting]\r\nQuality=10\r\n";
  test::WriteFile(dir / "Morvi.ini", before);
  fs::permissions(dir / "Morvi.ini",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const fs::path file = dir / "Morvi.ini";
  test::RunUnprivileged([&]() -> std::string {
    Settings s;
    s.Quality = 99;
    const WriteResult r = SaveSettings(file, s);
    if (r.ok) return "save into a read-only folder reported success";
    if (r.reason.empty()) return "no reason";
    if (test::ReadFile(file) != before) return "old file changed";
    return {};
  });
}

}  // namespace
}  // namespace morvi
