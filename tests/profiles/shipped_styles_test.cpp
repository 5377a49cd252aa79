// The style files that come with the program: Windows-style text, a complete identification,
// only known keys, sane values, and a calendar block that fits the board each is made for.

#include "tests/support/shipped_styles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "profiles/style.h"
#include "tests/support/test_support.h"
#include "text/text_encoding.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

using test::kShipped;
using test::Shipped;

// A key's value as the file holds it (CP932 bytes, not cut), or nullopt.
std::optional<std::string> RawValue(const std::string& bytes, const std::string& section,
                                    const std::string& key) {
  std::istringstream lines(bytes);
  std::string line, current;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      current = line.substr(1, line.find(']') - 1);
    } else if (current == section && line.rfind(key + "=", 0) == 0) {
      return line.substr(key.size() + 1);
    }
  }
  return std::nullopt;
}

// The identification and every key LoadStyle reads.
const std::map<std::string, std::set<std::string>>& KnownKeys() {
  static const std::map<std::string, std::set<std::string>> keys = [] {
    std::map<std::string, std::set<std::string>> known = {{"StyleInfo", {"Name", "User", "Info"}}};
    for (const StyleKeyName& k : StyleKeyNames()) known[k.section].insert(k.key);
    return known;
  }();
  return keys;
}

TEST(ShippedStyles, EveryStyleFileOfTheDataFolderIsListedHere) {
  std::set<std::string> found, listed;
  for (const fs::directory_entry& e : fs::directory_iterator(test::SourceDataDir()))
    if (e.path().extension() == ".style") found.insert(e.path().filename().string());
  for (const Shipped& s : kShipped) listed.insert(s.file);
  EXPECT_EQ(found, listed);
}

TEST(ShippedStyles, AreCp932WithCrLfAndUseOnlyKnownKeysWithTheExactSpelling) {
  for (const Shipped& s : kShipped) {
    SCOPED_TRACE(s.file);
    const std::string bytes = test::ReadFile(test::SourceDataDir() / s.file);
    const DecodedText text = DecodeFileText(bytes);
    EXPECT_EQ(text.encoding, TextEncoding::Cp932);
    EXPECT_TRUE(text.lossless);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "LF alone at " << i;
      }
      if (bytes[i] == '\r') {
        EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "CR alone at " << i;
      }
    }
    std::istringstream lines(text.utf8);
    std::string line, section;
    std::set<std::string> seen;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == ';') continue;
      if (line[0] == '[') {
        section = line.substr(1, line.find(']') - 1);
        EXPECT_TRUE(KnownKeys().count(section)) << section;
        continue;
      }
      const std::string key = line.substr(0, line.find('='));
      EXPECT_NE(line.find('='), std::string::npos) << line;
      EXPECT_TRUE(KnownKeys().count(section) && KnownKeys().at(section).count(key))
          << section << "/" << key;
      EXPECT_TRUE(seen.insert(section + "/" + key).second) << "twice: " << section << "/" << key;
    }
    std::size_t known = 0;
    for (const auto& [name, keys] : KnownKeys()) known += keys.size();
    EXPECT_EQ(seen.size(), known) << "every key is written out";
  }
}

TEST(ShippedStyles, HaveACompleteJapaneseIdentification) {
  std::set<std::string> names;
  for (const Shipped& s : kShipped) {
    SCOPED_TRACE(s.file);
    StyleInfo info;
    ASSERT_TRUE(ReadStyleInfo(test::SourceDataDir() / s.file, info));
    EXPECT_FALSE(info.Name.empty());
    EXPECT_FALSE(info.User.empty());
    // Japanese: some character beyond ASCII; short enough for the 254-byte buffer. Measured
    // in the file, before the reader cuts what is longer, and read back whole.
    EXPECT_NE(std::count_if(info.Info.begin(), info.Info.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
              0);
    const std::optional<std::string> raw =
        RawValue(test::ReadFile(test::SourceDataDir() / s.file), "StyleInfo", "Info");
    ASSERT_TRUE(raw.has_value());
    EXPECT_LE(raw->size(), 254u);
    EXPECT_EQ(Utf8ToCp932(info.Info), *raw) << "the reader cut the Info text";
    EXPECT_TRUE(names.insert(info.Name).second) << "two styles named " << info.Name;
  }
}

// Whether each block fits its board is tested on the calendar's own layout, in
// tests/compose/shipped_layout_test.cpp.
TEST(ShippedStyles, LoadWithSaneValues) {
  const std::set<std::string> faces = {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝",
                                       "MS UI Gothic"};
  for (const Shipped& sh : kShipped) {
    SCOPED_TRACE(sh.file);
    Style st;
    LoadStyle(test::SourceDataDir() / sh.file, st, year{2026} / May / 6);
    for (const FontSpec& f : st.Fonts) {
      EXPECT_TRUE(faces.count(f.Name)) << f.Name;
      EXPECT_GE(f.Size, 10.0f);
      EXPECT_LE(f.Size, 64.0f);
    }
    EXPECT_LE(st.SpanFrom, st.SpanTo);
    EXPECT_LE(st.SpanTo - st.SpanFrom, 11);
    EXPECT_TRUE(st.Decoration >= 0 && st.Decoration <= 2);
    std::vector<std::int32_t> colors(st.DayColor.begin(), st.DayColor.end());
    colors.insert(colors.end(), st.DayBackColor.begin(), st.DayBackColor.end());
    for (std::int32_t c : {st.HolidayColor, st.HolidayBackColor, st.ScopeoutColor,
                           st.ScopeoutBackColor, st.TitleColor, st.BackColor})
      colors.push_back(c);
    for (std::int32_t c : colors) EXPECT_TRUE(c >= 0 && c <= 0xFFFFFF) << c;
    for (std::int32_t gap : {st.SpaceMonthHeight, st.SpaceMonthWidth, st.SpaceDayHeight,
                             st.SpaceDayWidth, st.SpaceTitleHeight, st.SpaceWidth, st.SpaceHeight})
      EXPECT_GE(gap, 0);
    // The title "2026/12" (seven characters of half the title height) fits over its month.
    const double s = st.Fonts[0].Size, t = st.Fonts[1].Size;
    EXPECT_LE(7 * std::nearbyint(t / 2), 6 * (s + st.SpaceDayWidth) + s);
  }
}

// The built-in title colour is black, which vanishes on the default dark panel; the shipped
// default style differs from the built-in one only by a light grey title.
TEST(ShippedStyles, BasicStyleIsTheBuiltInStyleWithALightTitle) {
  test::TempDir dir;
  const year_month_day today = year{2026} / May / 6;
  Style basic, builtIn;
  LoadStyle(test::SourceDataDir() / "basic.style", basic, today);
  LoadStyle(dir / "none.style", builtIn, today);
  EXPECT_EQ(basic.TitleColor, 0xF0F0F0);
  EXPECT_EQ(builtIn.TitleColor, 0);
  basic.TitleColor = builtIn.TitleColor;
  EXPECT_TRUE(basic == builtIn);
}

// Relative luminance of a colour laid out 0x00BBGGRR, as sRGB.
double Luminance(std::int32_t colour) {
  auto linear = [](int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour & 0xFF) + 0.7152 * linear((colour >> 8) & 0xFF) +
         0.0722 * linear((colour >> 16) & 0xFF);
}

double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// outline.style says it reads on a photo without a panel. Its numbers carry an outline that
// stands off their colour; its titles cannot have one (no decoration reaches a title), so
// their colour must stand out on a white and on a black picture alike.
TEST(ShippedStyles, OutlineStyleReadsWithoutAPanel) {
  Style st;
  LoadStyle(test::SourceDataDir() / "outline.style", st, year{2026} / May / 6);
  EXPECT_EQ(st.Decoration, 2);
  const double title = Luminance(st.TitleColor);
  EXPECT_GE(Contrast(title, 1.0), 3.0) << "title on white";
  EXPECT_GE(Contrast(title, 0.0), 3.0) << "title on black";
  for (std::size_t d = 0; d < 7; ++d)
    EXPECT_GE(Contrast(Luminance(st.DayColor[d]), Luminance(st.DayBackColor[d])), 3.0) << d;
  EXPECT_GE(Contrast(Luminance(st.HolidayColor), Luminance(st.HolidayBackColor)), 3.0);
  EXPECT_GE(Contrast(Luminance(st.ScopeoutColor), Luminance(st.ScopeoutBackColor)), 3.0);
}

}  // namespace
}  // namespace morvi
