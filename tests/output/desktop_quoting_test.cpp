// How paths are written for the tools that parse their arguments a second time.

#include <gtest/gtest.h>

#include "output/wallpaper_quoting.h"
#include "tests/output/desktop/desktop_fixture.h"

namespace morvi {
namespace {

TEST(WallpaperQuoting, GVariantAndJavaScriptLiterals) {
  struct Case {
    std::string text, gvariant, js;
  };
  const std::vector<Case> cases{
      {"file:///a/b.bmp", "'file:///a/b.bmp'", "\"file:///a/b.bmp\""},
      {"it's", R"('it\'s')", R"("it's")"},
      {R"(a\b)", R"('a\\b')", R"("a\\b")"},
      {R"(say "hi")", R"('say "hi"')", R"("say \"hi\"")"},
      {"壁紙", "'壁紙'", "\"壁紙\""},
      {"a\nb\x01", "'a\nb\x01'", R"("a\u000ab\u0001")"},
      {"a\u2028b", "'a\u2028b'", R"("a\u2028b")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GVariantString(c.text), c.gvariant) << c.text;
    EXPECT_EQ(test::UnquoteGVariant(GVariantString(c.text)), c.text);
    EXPECT_EQ(JsString(c.text), c.js) << c.text;
  }
}

TEST(WallpaperQuoting, GVariantStringsAsGsettingsPrintsThem) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"'centered'\n", "centered"},
      {"\"file:///a/it's\"\n", "file:///a/it's"},
      {R"('a\\b \'c\' \"d\"')", R"(a\b 'c' "d")"},
      {R"('\u58c1\U0001f600\n')", "壁\U0001f600\n"},
      {"''", ""},
      {"'open", std::nullopt},
      {"'a'b'", std::nullopt},
      {"uint32 1", std::nullopt},
      {R"('\u12')", std::nullopt},
      {R"('\')", std::nullopt},
  };
  for (const auto& [printed, text] : cases)
    EXPECT_EQ(ParseGVariantString(printed), text) << printed;
  for (const std::string& text : std::vector<std::string>{"it's", "say \"hi\"", "a\\b", "壁紙 $x"})
    EXPECT_EQ(ParseGVariantString(GVariantString(text)), text);
}

TEST(WallpaperQuoting, FileUriIsPercentEncodedAndAbsolute) {
  EXPECT_EQ(FileUri("/home/a b/壁紙.bmp"), "file:///home/a%20b/%E5%A3%81%E7%B4%99.bmp");
  EXPECT_EQ(FileUri("/tmp/100%/#x?.bmp"), "file:///tmp/100%25/%23x%3F.bmp");
}

TEST(WallpaperQuoting, SwayArgumentComesOutOfSwaysParsingAsThePath) {
  const std::vector<std::string> paths{
      "/home/user/.local/share/morvi/wallpaper/morvi-1.bmp",
      std::string("/home/") + test::kAwkwardName + "/morvi-1.bmp",
      "/a  b/two blanks.bmp",
      "/$mod/$$/${HOME}/~user/a=b/%c/@d:e+f^g!h/morvi.bmp",
      "/'\"'/\"'\"/'/\"/x.bmp",
      "/(a)|b&c<d>e{f}/?*[x]/#h/morvi.bmp",
      "/semi;colon/comma,/x.bmp",
      "/back\\slash/end\\/x.bmp",
      "/tab\t/x.bmp",
      "/壁紙/カレンダー.bmp",
  };
  for (const std::string& path : paths) {
    const auto argument = SwayPathArgument(path);
    ASSERT_TRUE(argument) << path;
    EXPECT_EQ(test::SwayParsedPath(*argument), path) << *argument;
  }
  // One backslash before every byte either parser could take as syntax; nothing else.
  EXPECT_EQ(SwayPathArgument("/a/b-c_d.bmp"), "/a/b-c_d.bmp");
  EXPECT_EQ(SwayPathArgument("/a b/$x"), R"(/a\ b/\$x)");
  EXPECT_EQ(SwayPathArgument("/it's `id`"), R"(/it\'s\ \`id\`)");
}

TEST(WallpaperQuoting, QuotingForTheConfigFileParserFailsThere) {
  // What swaymsg's parser makes of paths quoted for another layer.
  EXPECT_EQ(test::SwayParsedPath("\"/a b/x.bmp\""), "");     // split again by wordexp
  EXPECT_EQ(test::SwayParsedPath(R"("/a\\ b/x.bmp")"), "");  // \\ stays two backslashes
  EXPECT_EQ(test::SwayParsedPath("/a/$(id)"), "");           // command substitution
  EXPECT_EQ(test::SwayParsedPath("/a;b/x.bmp"), "");         // a second command
  EXPECT_EQ(test::SwayParsedPath("/a,b/x.bmp"), "");         // likewise
  EXPECT_EQ(test::SwayParsedPath("\"/it's.bmp\""), "");      // an open shell quote
  EXPECT_EQ(test::SwayParsedPath("/a/x.bmp"), "/a/x.bmp");
}

TEST(WallpaperQuoting, SwayRefusesWhatCannotBeCarried) {
  // wordexp drops an escaped line break, and sway then reports success for a file it never
  // shows; the other control characters are refused with it.
  for (const std::string& path :
       std::vector<std::string>{"/a\nb.bmp", "/a\rb.bmp", "/a\x01.bmp", "/a\x7f.bmp"})
    EXPECT_FALSE(SwayPathArgument(path)) << path;
}

}  // namespace
}  // namespace morvi
