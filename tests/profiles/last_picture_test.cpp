// The "LastPicture" section of "Morvi.ini": what a drop made its picture from, read back as
// written whatever the file names hold, without touching the section "Setting".

#include "profiles/last_picture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "profiles/settings.h"
#include "profiles/wallpaper_record.h"
#include "tests/profiles/profile_fixtures.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

LastPicture Sample() {
  LastPicture r;
  r.Picture = "/home/taro/写真/夏.jpg";
  r.BoardWidth = 1920;
  r.BoardHeight = 1080;
  r.RateHold = false;
  r.DrawPoint = 3;
  r.StyleFile = "/usr/share/morvi/basic.style";
  r.PanelPercent = 60;
  r.PictureType = 0;
  r.Quality = 75;
  r.SetWallPaper = true;
  r.Month = 2027y / std::chrono::April;
  r.OutputFile = "/home/taro/ドキュメント/morvi.bmp";
  return r;
}

LastPictureLoad SaveAndLoad(const fs::path& file, const LastPicture& r) {
  const WriteResult saved = SaveLastPicture(file, r);
  EXPECT_TRUE(saved.ok) << saved.reason;
  return LoadLastPicture(file);
}

// The lines of section `name`, header included, as the file holds them.
std::string SectionText(const std::string& file, const std::string& name) {
  const std::string header = "[" + name + "]";
  const std::size_t begin = file.find(header);
  if (begin == std::string::npos) return {};
  const std::size_t end = file.find("\n[", begin);
  return file.substr(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
}

TEST(LastPicture, ARecordReadsBackAsWritten) {
  test::TempDir dir;
  const LastPictureLoad load = SaveAndLoad(dir / "Morvi.ini", Sample());
  ASSERT_EQ(load.status, LastPictureStatus::Found) << load.badKey;
  EXPECT_EQ(load.record, Sample());
  EXPECT_EQ(test::ReadFile(dir / "Morvi.ini"),
            "[LastPicture]\r\n"
            "Picture=/home/taro/%E5%86%99%E7%9C%9F/%E5%A4%8F.jpg\r\n"
            "BoardWidth=1920\r\nBoardHeight=1080\r\nRateHold=0\r\nDrawPoint=3\r\n"
            "StyleFile=/usr/share/morvi/basic.style\r\n"
            "PanelPercent=60\r\nPictureType=0\r\nQuality=75\r\nSetWallPaper=1\r\n"
            "Month=2027-04\r\n"
            "OutputFile=/home/taro/%E3%83%89%E3%82%AD%E3%83%A5%E3%83%A1%E3%83%B3%E3%83%88/"
            "morvi.bmp\r\n");
}

TEST(LastPicture, AnyFileNameSurvivesTheIniRules) {
  // What the INI rules would trim, unquote, cut or re-encode, and bytes that are not UTF-8.
  const std::string names[] = {
      " leading and trailing blanks ",
      "\"quoted\"",
      "'single'",
      "a=b;c#d[e]",
      "100% $HOME \\back\\slash",
      "caf\xC3\xA9 \xF0\x9F\x93\xB7",  // no CP932 form: é and an emoji
      "latin1 \xE9\xFF bytes",         // not UTF-8 at all
      "tab\there",
      "",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    test::TempDir dir;
    LastPicture r = Sample();
    r.Picture = "/pictures/" + name + ".bmp";
    r.StyleFile = name.empty() ? "" : "/styles/" + name;
    r.OutputFile = "/out/" + name + "morvi.bmp";
    const LastPictureLoad load = SaveAndLoad(dir / "Morvi.ini", r);
    ASSERT_EQ(load.status, LastPictureStatus::Found) << load.badKey;
    EXPECT_EQ(load.record, r);
    // The section stays ASCII, so the file keeps its encoding.
    for (char c : test::ReadFile(dir / "Morvi.ini")) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  }
}

TEST(LastPicture, LongPathsGoOnInContinuationKeysAndShorterOnesEndThem) {
  test::TempDir dir;
  const fs::path file = dir / "Morvi.ini";
  std::string deep;
  for (int i = 0; i < 60; ++i) deep += "/フォルダ" + std::to_string(i);  // 2,000+ bytes encoded
  LastPicture r = Sample();
  r.Picture = deep + "/a.jpg";
  LastPictureLoad load = SaveAndLoad(file, r);
  ASSERT_EQ(load.status, LastPictureStatus::Found) << load.badKey;
  EXPECT_EQ(load.record.Picture, r.Picture);
  const std::string text = test::ReadFile(file);
  EXPECT_NE(text.find("\r\nPicture2="), std::string::npos);
  // Every line is one the 254-byte INI reader takes whole.
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    EXPECT_LE(end - at, 254u + 12u);

  r.Picture = "/short.jpg";
  load = SaveAndLoad(file, r);
  ASSERT_EQ(load.status, LastPictureStatus::Found) << load.badKey;
  EXPECT_EQ(load.record.Picture, "/short.jpg");
  EXPECT_NE(test::ReadFile(file).find("\r\nPicture2=\r\n"), std::string::npos);
}

TEST(LastPicture, APathTooLongToRecordLeavesTheFileAlone) {
  test::TempDir dir;
  const fs::path file = dir / "Morvi.ini";
  ASSERT_TRUE(SaveLastPicture(file, Sample()).ok);
  const std::string before = test::ReadFile(file);
  LastPicture r = Sample();
  r.OutputFile = "/" + std::string(6000, '\xE3');  // 18,000 characters encoded
  const WriteResult saved = SaveLastPicture(file, r);
  EXPECT_FALSE(saved.ok);
  EXPECT_NE(saved.reason, "");
  EXPECT_EQ(test::ReadFile(file), before);
}

TEST(LastPicture, TheSettingSectionStaysByteForByte) {
  test::TempDir dir;
  const fs::path file = dir / "Morvi.ini";
  // As the original wrote it: CP932, with a Japanese comment of the user's.
  const std::string setting = "[Setting]\r\n; " + test::Sjis("壁紙の設定") +
                              "\r\nPictureType=0\r\nQuality=80\r\nTransparent=25\r\n"
                              "SetWallPaper=1\r\nRateHold=0\r\n";
  test::WriteFile(file, setting);
  const Settings before = LoadSettings(file);
  ASSERT_TRUE(SaveLastPicture(file, Sample()).ok);
  ASSERT_TRUE(SaveLastPicture(file, Sample()).ok);  // a second drop rewrites, adds nothing
  const std::string text = test::ReadFile(file);
  EXPECT_EQ(text.rfind(setting, 0), 0u) << text;
  EXPECT_EQ(SectionText(text, "Setting"), setting);
  const Settings after = LoadSettings(file);
  EXPECT_EQ(after.Quality, before.Quality);
  EXPECT_EQ(after.Transparent, before.Transparent);
  EXPECT_EQ(after.RateHold, before.RateHold);
  EXPECT_EQ(LoadLastPicture(file).record, Sample());
  // And the settings writer leaves the record alone.
  ASSERT_TRUE(SaveSettings(file, after).ok);
  EXPECT_EQ(LoadLastPicture(file).record, Sample());
}

TEST(LastPicture, NothingRecordedIsMissing) {
  test::TempDir dir;
  EXPECT_EQ(LoadLastPicture(dir / "none.ini").status, LastPictureStatus::Missing);
  test::WriteFile(dir / "a.ini", "[Setting]\r\nPictureType=1\r\n");
  EXPECT_EQ(LoadLastPicture(dir / "a.ini").status, LastPictureStatus::Missing);
  test::WriteFile(dir / "b.ini", "[LastPicture]\r\nMonth=2027-04\r\n");
  EXPECT_EQ(LoadLastPicture(dir / "b.ini").status, LastPictureStatus::Missing);
}

TEST(LastPicture, ABadValueNamesItsKey) {
  struct Case {
    const char* key;
    const char* value;  // nullptr: the key is left out
  };
  const Case cases[] = {
      {"Picture", ""},         {"Picture", "/a%2"},       {"Picture", "/a%zz.jpg"},
      {"BoardWidth", "0"},     {"BoardWidth", "wide"},    {"BoardHeight", nullptr},
      {"RateHold", ""},        {"DrawPoint", "4"},        {"DrawPoint", "-1"},
      {"StyleFile", nullptr},  {"PanelPercent", "70000"}, {"PictureType", "jpeg"},
      {"Quality", nullptr},    {"SetWallPaper", "yes"},   {"Month", "2027-4"},
      {"Month", "2027-13"},    {"Month", "April"},        {"OutputFile", ""},
      {"OutputFile", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + (c.value ? c.value : "(missing)"));
    test::TempDir dir;
    const fs::path file = dir / "Morvi.ini";
    ASSERT_TRUE(SaveLastPicture(file, Sample()).ok);
    std::string text = test::ReadFile(file);
    const std::string line = "\r\n" + std::string(c.key) + "=";
    const std::size_t begin = text.find(line);
    ASSERT_NE(begin, std::string::npos);
    const std::size_t end = text.find("\r\n", begin + 2);
    text.replace(begin, end - begin, c.value ? line + c.value : std::string());
    test::WriteFile(file, text);
    const LastPictureLoad load = LoadLastPicture(file);
    EXPECT_EQ(load.status, LastPictureStatus::Broken);
    EXPECT_EQ(load.badKey, c.key);
  }
}

// Fill and PanelAuto came after the first records: a record without them reads as off, and
// one that never had them on is written without them.
TEST(LastPicture, LaterKeysAreWrittenOnceSetAndARecordWithoutThemReadsAsOff) {
  struct Case {
    std::string key;
    bool LastPicture::*field;
  };
  for (const Case& c :
       {Case{"Fill", &LastPicture::Fill}, Case{"PanelAuto", &LastPicture::PanelAuto}}) {
    SCOPED_TRACE(c.key);
    test::TempDir dir;
    const fs::path file = dir / "Morvi.ini";
    ASSERT_TRUE(SaveLastPicture(file, Sample()).ok);
    EXPECT_EQ(test::ReadFile(file).find(c.key), std::string::npos);
    EXPECT_FALSE(LoadLastPicture(file).record.*c.field);

    LastPicture on = Sample();
    on.*c.field = true;
    const LastPictureLoad load = SaveAndLoad(file, on);
    ASSERT_EQ(load.status, LastPictureStatus::Found) << load.badKey;
    EXPECT_EQ(load.record, on);
    EXPECT_EQ(SaveAndLoad(file, Sample()).record, Sample());
    EXPECT_NE(test::ReadFile(file).find("\r\n" + c.key + "=0\r\n"), std::string::npos);

    std::string text = test::ReadFile(file);
    text.replace(text.find(c.key + "=0"), c.key.size() + 2, c.key + "=yes");
    test::WriteFile(file, text);
    EXPECT_EQ(LoadLastPicture(file).status, LastPictureStatus::Broken);
    EXPECT_EQ(LoadLastPicture(file).badKey, c.key);
  }
}

TEST(LastPicture, AHandWrittenPlainPathReadsAsItself) {
  test::TempDir dir;
  ASSERT_TRUE(SaveLastPicture(dir / "Morvi.ini", Sample()).ok);
  std::string text = test::ReadFile(dir / "Morvi.ini");
  const std::size_t begin = text.find("Picture=");
  text.replace(begin, text.find("\r\n", begin) - begin, "Picture=/home/taro/my pic.jpg");
  test::WriteFile(dir / "Morvi.ini", text);
  EXPECT_EQ(LoadLastPicture(dir / "Morvi.ini").record.Picture, "/home/taro/my pic.jpg");
}

TEST(LastPicture, MonthTexts) {
  EXPECT_EQ(MonthText(2027y / std::chrono::April), "2027-04");
  EXPECT_EQ(MonthText(std::chrono::year{987} / std::chrono::December), "0987-12");
  EXPECT_EQ(ParseMonthText("2027-04"), 2027y / std::chrono::April);
  for (const char* bad : {"", "2027-00", "2027-13", "2027/04", "27-04", "2027-4", "2027-04-01",
                          " 2027-04", "２０２７-04"})
    EXPECT_FALSE(ParseMonthText(bad).has_value()) << bad;
}

// The wallpaper note: per desktop, beside the other sections, any session name.
TEST(WallpaperRecord, EachDesktopKeepsItsOwnNote) {
  test::TempDir dir;
  const auto file = dir / "Morvi.ini";
  test::WriteFile(file, "[Setting]\r\nPictureType=0\r\n");
  EXPECT_EQ(LoadWallpaperRecord(file, "sway"), WallpaperRecord{});
  const WallpaperRecord sway{true, false, "/run/user/1000/sway-ipc.1000.42 it's;%.sock"};
  const WallpaperRecord gnome{true, true, ""};
  ASSERT_TRUE(SaveWallpaperRecord(file, "sway", sway).ok);
  ASSERT_TRUE(SaveWallpaperRecord(file, "gnome", gnome).ok);
  EXPECT_EQ(LoadWallpaperRecord(file, "sway"), sway);
  EXPECT_EQ(LoadWallpaperRecord(file, "gnome"), gnome);
  EXPECT_EQ(LoadWallpaperRecord(file, "mate"), WallpaperRecord{});
  EXPECT_EQ(ReadProfileString("Setting", "PictureType", "", file), "0");
  ASSERT_TRUE(SaveWallpaperRecord(file, "gnome", WallpaperRecord{true, false, ""}).ok);
  EXPECT_FALSE(LoadWallpaperRecord(file, "gnome").userChose);
  // A value Morvi never writes is no note at all.
  ASSERT_TRUE(WriteProfileString("Wallpaper", "mate", "maybe", file).ok);
  EXPECT_FALSE(LoadWallpaperRecord(file, "mate").known);

  // The fingerprint of the pixels shown, where only they tell; a value that is no hex digest
  // is read as none, so that it never matches what is shown.
  const std::string digest(64, 'a');
  const WallpaperRecord x11{true, false, ":7 3", digest};
  ASSERT_TRUE(SaveWallpaperRecord(file, "x11", x11).ok);
  EXPECT_EQ(LoadWallpaperRecord(file, "x11"), x11);
  EXPECT_EQ(LoadWallpaperRecord(file, "sway"), sway);
  ASSERT_TRUE(WriteProfileString("Wallpaper", "x11Picture", "not hex", file).ok);
  EXPECT_EQ(LoadWallpaperRecord(file, "x11").fingerprint, "");
}

}  // namespace
}  // namespace morvi

namespace morvi {
namespace {

// Several monitors keep their layout, however long; the next one-board drop leaves none.
TEST(LastPictureMonitors, TheLayoutReadsBackAndAOneBoardRecordEmptiesIt) {
  test::TempDir dir;
  const fs::path file = dir / "Morvi.ini";
  LastPicture r;
  r.Picture = "/p/a.jpg";
  r.BoardWidth = 1920;
  r.BoardHeight = 1080;
  r.Month = std::chrono::year{2027} / std::chrono::April;
  r.OutputFile = "/d/morvi.bmp";
  std::string sixteen;
  for (int i = 0; i < 16; ++i)
    sixteen += (i ? "," : "") + std::string("16384x16384+-1048576+-1048576");
  for (const std::string& layout : {std::string("1920x1080+0+0,1080x1920+1920+0"), sixteen}) {
    r.Monitors = layout;
    const WriteResult saved = SaveLastPicture(file, r);
    ASSERT_TRUE(saved.ok) << saved.reason;
    const LastPictureLoad load = LoadLastPicture(file);
    ASSERT_EQ(load.status, LastPictureStatus::Found) << load.badKey;
    EXPECT_EQ(load.record.Monitors, layout);
  }
  r.Monitors.clear();
  ASSERT_TRUE(SaveLastPicture(file, r).ok);
  const LastPictureLoad load = LoadLastPicture(file);
  ASSERT_EQ(load.status, LastPictureStatus::Found);
  EXPECT_EQ(load.record, r);
  EXPECT_EQ(test::ReadFile(file).find("Monitors2=1"), std::string::npos);
}

}  // namespace
}  // namespace morvi
