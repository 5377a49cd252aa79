// Style files: every key's default and conversion, the identification block, and what a
// reload keeps.

#include "profiles/style.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/profiles/profile_fixtures.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::Sjis;

constexpr year_month_day kToday = year{2026} / May / 6;

Style Loaded(const fs::path& path, year_month_day today = kToday) {
  Style style;
  LoadStyle(path, style, today);
  return style;
}

void ExpectBuiltInStyle(const Style& s) {
  EXPECT_EQ(s.DayColor, (std::array<std::int32_t, 7>{224, 9474192, 9474192, 9474192, 9474192,
                                                     9474192, 15990784}));
  EXPECT_EQ(s.DayBackColor, (std::array<std::int32_t, 7>{64, 0, 0, 0, 0, 0, 4194304}));
  EXPECT_EQ(s.HolidayColor, 15991008);
  EXPECT_EQ(s.HolidayBackColor, 4194368);
  EXPECT_EQ(s.ScopeoutColor, 16048352);
  EXPECT_EQ(s.ScopeoutBackColor, 0);
  EXPECT_EQ(s.TitleColor, 0);
  for (const FontSpec& f : s.Fonts) {
    EXPECT_EQ(f.Name, "ＭＳ ゴシック");
    EXPECT_EQ(f.Name, "\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF");  // plain space in the middle
    EXPECT_TRUE(f.Bold);
  }
  EXPECT_EQ(s.Fonts[0].Size, 14.0f);
  EXPECT_FALSE(s.Fonts[0].Italic);
  EXPECT_EQ(s.Fonts[1].Size, 16.0f);
  EXPECT_TRUE(s.Fonts[1].Italic);
  EXPECT_EQ(s.SpanFrom, -1);
  EXPECT_EQ(s.SpanTo, 1);
  EXPECT_TRUE(s.Direction);
  EXPECT_EQ(s.SpaceMonthHeight, 14);
  EXPECT_EQ(s.SpaceMonthWidth, 14);
  EXPECT_EQ(s.SpaceDayHeight, 4);
  EXPECT_EQ(s.SpaceDayWidth, 4);
  EXPECT_EQ(s.SpaceTitleHeight, 24);
  EXPECT_EQ(s.StartLeft, -1);
  EXPECT_EQ(s.StartTop, -1);
  EXPECT_EQ(s.BackColor, 0);
  EXPECT_EQ(s.Decoration, 1);
  EXPECT_EQ(s.SpaceWidth, 8);
  EXPECT_EQ(s.SpaceHeight, 8);
}

TEST(LoadStyle, MissingFileGivesTheBuiltInStyleAndTodaysMonth) {
  test::TempDir dir;
  const Style s = Loaded(dir / "none.style", year{2027} / December / 31);
  ExpectBuiltInStyle(s);
  EXPECT_EQ(s.Year, 2027);
  EXPECT_EQ(s.Month, 12);
}

TEST(LoadStyle, EmptyFileAndOtherSectionsGiveTheBuiltInStyle) {
  test::TempDir dir;
  test::WriteFile(dir / "e.style", "");
  ExpectBuiltInStyle(Loaded(dir / "e.style"));
  test::WriteFile(dir / "o.style", "[StyleInfo]\r\nName=x\r\n[Colour]\r\nSunday=1\r\n");
  ExpectBuiltInStyle(Loaded(dir / "o.style"));
}

// A full style file with every key set away from its default.
const char* const kFullStyle =
    "[Color]\r\nSunday=1\r\nMonday=2\r\nTuesday=3\r\nWednesday=4\r\nThursday=5\r\nFriday=6\r\n"
    "Saturday=7\r\nSundayBackcolor=11\r\nMondayBackcolor=12\r\nTuesdayBackcolor=13\r\n"
    "WednesdayBackcolor=14\r\nThursdayBackcolor=15\r\nFridayBackcolor=16\r\n"
    "SaturdayBackcolor=17\r\nHoliday=21\r\nHolidayBackcolor=22\r\nScopeout=23\r\n"
    "ScopeoutBackcolor=24\r\nTitle=25\r\n"
    "[DetailFont]\r\nName=ＭＳ 明朝\r\nSize=20\r\nItalic=1\r\nBold=0\r\n"
    "[TitleFont]\r\nName=MS UI Gothic\r\nSize=30\r\nItalic=0\r\nBold=0\r\n"
    "[Span]\r\nFrom=0\r\nTo=11\r\n"
    "[Layout]\r\nDirection=0\r\nSpaceMonthHeight=31\r\nSpaceMonthWidth=32\r\n"
    "SpaceDayHeight=33\r\nSpaceDayWidth=34\r\nSpaceTitleHeight=35\r\nStartLeft=-999\r\n"
    "StartTop=36\r\nBackColor=16777215\r\nDecoration=2\r\nSpaceWidth=37\r\nSpaceHeight=38\r\n";

TEST(LoadStyle, ReadsEveryKeyIntoItsField) {
  test::TempDir dir;
  test::WriteFile(dir / "full.style", Sjis(kFullStyle));
  const Style s = Loaded(dir / "full.style");
  EXPECT_EQ(s.DayColor, (std::array<std::int32_t, 7>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(s.DayBackColor, (std::array<std::int32_t, 7>{11, 12, 13, 14, 15, 16, 17}));
  EXPECT_EQ(s.HolidayColor, 21);
  EXPECT_EQ(s.HolidayBackColor, 22);
  EXPECT_EQ(s.ScopeoutColor, 23);
  EXPECT_EQ(s.ScopeoutBackColor, 24);
  EXPECT_EQ(s.TitleColor, 25);
  EXPECT_EQ(s.Fonts[0].Name, "ＭＳ 明朝");
  EXPECT_EQ(s.Fonts[0].Size, 20.0f);
  EXPECT_TRUE(s.Fonts[0].Italic);
  EXPECT_FALSE(s.Fonts[0].Bold);
  EXPECT_EQ(s.Fonts[1].Name, "MS UI Gothic");
  EXPECT_EQ(s.Fonts[1].Size, 30.0f);
  EXPECT_FALSE(s.Fonts[1].Italic);
  EXPECT_FALSE(s.Fonts[1].Bold);
  EXPECT_EQ(s.SpanFrom, 0);
  EXPECT_EQ(s.SpanTo, 11);
  EXPECT_FALSE(s.Direction);
  EXPECT_EQ(s.SpaceMonthHeight, 31);
  EXPECT_EQ(s.SpaceMonthWidth, 32);
  EXPECT_EQ(s.SpaceDayHeight, 33);
  EXPECT_EQ(s.SpaceDayWidth, 34);
  EXPECT_EQ(s.SpaceTitleHeight, 35);
  EXPECT_EQ(s.StartLeft, -999);
  EXPECT_EQ(s.StartTop, 36);
  EXPECT_EQ(s.BackColor, 16777215);
  EXPECT_EQ(s.Decoration, 2);
  EXPECT_EQ(s.SpaceWidth, 37);
  EXPECT_EQ(s.SpaceHeight, 38);

  // The same file saved as UTF-8 reads the same.
  test::WriteFile(dir / "utf8.style", kFullStyle);
  EXPECT_EQ(Loaded(dir / "utf8.style").Fonts[0].Name, "ＭＳ 明朝");
}

// Every key of the table reaches a field, and no two keys the same one: setting one key changes
// the style, setting two changes it more than either. The file lists its keys backwards, as
// a reader by position would get them wrong.
TEST(LoadStyle, EveryKeyOfTheTableFillsAFieldOfItsOwnWhereverItStands) {
  test::TempDir dir;
  const std::vector<StyleKeyName> keys = StyleKeyNames();
  const Style defaults = Loaded(dir / "none.style");
  auto changed = [](const StyleKeyName& k) {
    return k.numeric ? (k.defaultText == "0" ? "2" : "0") : "x";
  };
  auto loadWith = [&](const std::vector<const StyleKeyName*>& set) {
    std::string text;
    for (auto it = set.rbegin(); it != set.rend(); ++it)
      text += "[" + (*it)->section + "]\r\n" + (*it)->key + "=" + changed(**it) + "\r\n";
    test::WriteFile(dir / "one.style", text);
    return Loaded(dir / "one.style");
  };
  std::set<std::pair<std::string, std::string>> names;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i].section + "/" + keys[i].key);
    EXPECT_TRUE(names.insert({keys[i].section, keys[i].key}).second) << "listed twice";
    const Style one = loadWith({&keys[i]});
    EXPECT_FALSE(one == defaults) << "the key fills no field";
    const std::size_t j = (i + 1) % keys.size();
    const Style two = loadWith({&keys[i], &keys[j]});
    EXPECT_FALSE(two == one) << "shares its field with " << keys[j].key;
  }
}

TEST(LoadStyle, LayoutBackColorAndColorBackcolorAreDifferentKeys) {
  test::TempDir dir;
  // "BackColor" in "Color" is not a key of that section; "Backcolor" in "Layout" names the
  // panel colour only because names ignore letter case.
  test::WriteFile(dir / "b.style",
                  "[Color]\r\nBackColor=5\r\nsundaybackcolor=6\r\n[Layout]\r\nbackcolor=7\r\n");
  const Style s = Loaded(dir / "b.style");
  EXPECT_EQ(s.DayBackColor[0], 6);
  EXPECT_EQ(s.BackColor, 7);
}

struct ConversionCase {
  const char* section;
  const char* key;
  const char* text;
  double expected;  // the field's value, booleans as 0/1
};

double Field(const Style& s, const std::string& key) {
  if (key == "Italic") return s.Fonts[0].Italic;
  if (key == "Bold") return s.Fonts[0].Bold;
  if (key == "Size") return s.Fonts[0].Size;
  if (key == "From") return s.SpanFrom;
  if (key == "To") return s.SpanTo;
  if (key == "Direction") return s.Direction;
  if (key == "Decoration") return s.Decoration;
  if (key == "StartLeft") return s.StartLeft;
  if (key == "Sunday") return s.DayColor[0];
  if (key == "BackColor") return s.BackColor;
  ADD_FAILURE() << key;
  return 0;
}

TEST(LoadStyle, ConvertsEachKindAndFallsBackToTheDefaultOnBadValues) {
  const ConversionCase cases[] = {
      // booleans: any nonzero 16-bit number is true
      {"DetailFont", "Italic", "2", 1},
      {"DetailFont", "Italic", "-1", 1},
      {"DetailFont", "Italic", "0", 0},
      {"DetailFont", "Italic", "0.4", 0},
      {"DetailFont", "Italic", "0.5", 0},  // half to even: 0
      {"DetailFont", "Italic", "1.5", 1},
      {"DetailFont", "Bold", "0", 0},
      {"DetailFont", "Bold", "40000", 1},  // out of 16 bits: default true
      {"DetailFont", "Bold", "", 1},
      {"DetailFont", "Italic", "yes", 0},  // not a number: default false
      {"Layout", "Direction", "0", 0},
      {"Layout", "Direction", "x", 1},
      // single precision keeps fractions
      {"DetailFont", "Size", "14.5", 14.5},
      {"DetailFont", "Size", "10.25", 10.25},
      {"DetailFont", "Size", "1e39", 14},  // beyond single precision
      {"DetailFont", "Size", "", 14},
      {"DetailFont", "Size", "big", 14},
      // 16-bit spans, widened
      {"Span", "From", "-32768", -32768},
      {"Span", "To", "32767", 32767},
      {"Span", "From", "-32769", -1},
      {"Span", "To", "40000", 1},
      {"Span", "From", "2.5", 2},
      {"Span", "To", "3.5", 4},
      // Decoration is 16-bit
      {"Layout", "Decoration", "0", 0},
      {"Layout", "Decoration", "3", 3},
      {"Layout", "Decoration", "70000", 1},
      {"Layout", "Decoration", "", 1},
      // 32-bit integers and colours
      {"Layout", "StartLeft", "-5", -5},
      {"Layout", "StartLeft", "100000", 100000},
      {"Layout", "StartLeft", "2147483647", 2147483647},
      {"Layout", "StartLeft", "2147483648", -1},
      {"Layout", "StartLeft", "-2147483648", -2147483648.0},
      {"Layout", "StartLeft", "10.5", 10},
      {"Layout", "StartLeft", "11.5", 12},
      {"Layout", "StartLeft", "", -1},
      {"Layout", "StartLeft", "left", -1},
      {"Color", "Sunday", "16777215", 16777215},
      {"Color", "Sunday", "4294967295", 224},
      {"Color", "Sunday", "&HFF", 224},
      {"Layout", "BackColor", " 9474192 ", 9474192},
      {"Layout", "BackColor", "\"255\"", 255},
  };
  test::TempDir dir;
  for (const ConversionCase& c : cases) {
    test::WriteFile(dir / "c.style",
                    std::string("[") + c.section + "]\r\n" + c.key + "=" + c.text + "\r\n");
    EXPECT_EQ(Field(Loaded(dir / "c.style"), c.key), c.expected)
        << c.section << "/" << c.key << "=" << c.text;
  }
}

TEST(LoadStyle, EmptyFontNameStaysEmpty) {
  test::TempDir dir;
  test::WriteFile(dir / "f.style", "[TitleFont]\r\nName=\r\n");
  const Style s = Loaded(dir / "f.style");
  EXPECT_EQ(s.Fonts[1].Name, "");
  EXPECT_EQ(s.Fonts[0].Name, "ＭＳ ゴシック");
}

TEST(LoadStyle, ASecondLoadReplacesTheStyleAndKeepsTheDrawingContext) {
  test::TempDir dir;
  test::WriteFile(dir / "full.style", Sjis(kFullStyle));
  Style s;
  s.BoardWidth = 1920;
  s.BoardHeight = 1080;
  s.PanelPercent = 55;
  LoadStyle(dir / "full.style", s, kToday);
  EXPECT_EQ(s.Fonts[0].Size, 20.0f);
  LoadStyle(dir / "missing.style", s, year{2027} / January / 1);
  ExpectBuiltInStyle(s);
  EXPECT_EQ(s.Year, 2027);
  EXPECT_EQ(s.Month, 1);
  EXPECT_EQ(s.BoardWidth, 1920);
  EXPECT_EQ(s.BoardHeight, 1080);
  EXPECT_EQ(s.PanelPercent, 55);
}

struct InfoCase {
  const char* what;
  std::string file;  // "" means no file
  bool valid;
  StyleInfo info;
};

TEST(ReadStyleInfo, NeedsAllThreeKeys) {
  const InfoCase cases[] = {
      {"complete",
       Sjis("[StyleInfo]\r\nName=基本\r\nUser=作者\r\nInfo=説明①\r\n"),
       true,
       {"基本", "作者", "説明①"}},
      {"UTF-8 file",
       "[StyleInfo]\nName=基本\nUser=作者\nInfo=説明\n",
       true,
       {"基本", "作者", "説明"}},
      {"no Info", "[StyleInfo]\r\nName=n\r\nUser=u\r\n", false, {}},
      {"no Name", "[StyleInfo]\r\nUser=u\r\nInfo=i\r\n", false, {}},
      {"empty User passes", "[StyleInfo]\r\nName=n\r\nUser=\r\nInfo=i\r\n", true, {"n", "", "i"}},
      {"all empty passes", "[StyleInfo]\r\nName=\r\nUser=\r\nInfo=\r\n", true, {}},
      {"a literal *ERROR* counts as missing",
       "[StyleInfo]\r\nName=n\r\nUser=*ERROR*\r\nInfo=i\r\n",
       false,
       {}},
      {"the comparison keeps letter case",
       "[StyleInfo]\r\nName=*error*\r\nUser=u\r\nInfo=i\r\n",
       true,
       {"*error*", "u", "i"}},
      {"keys in another section do not count",
       "[Info]\r\nName=n\r\nUser=u\r\nInfo=i\r\n",
       false,
       {}},
      {"no file", "", false, {}},
  };
  test::TempDir dir;
  for (const InfoCase& c : cases) {
    fs::remove(dir / "i.style");
    if (!c.file.empty()) test::WriteFile(dir / "i.style", c.file);
    StyleInfo info{"old", "old", "old"};
    EXPECT_EQ(ReadStyleInfo(dir / "i.style", info), c.valid) << c.what;
    EXPECT_EQ(info.Name, c.info.Name) << c.what;
    EXPECT_EQ(info.User, c.info.User) << c.what;
    EXPECT_EQ(info.Info, c.info.Info) << c.what;
  }
}

}  // namespace
}  // namespace morvi
