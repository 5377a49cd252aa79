#include "text/ascii_case.h"

#include <gtest/gtest.h>

namespace morvi {
namespace {

TEST(AsciiCase, LowersOnlyAsciiLetters) {
  struct Case {
    const char* text;
    const char* lower;
  } cases[] = {
      {"", ""},
      {"PICTURE.JPG", "picture.jpg"},
      {"MiXeD@[`{Z", "mixed@[`{z"},  // the neighbours of A-Z and a-z stay
      {"KDE:GNOME", "kde:gnome"},
      // Shift_JIS "表" (0x95 0x5C) and UTF-8 "Ａ" (full-width A) keep every byte.
      {"\x95\x5C"
       "A",
       "\x95\x5C"
       "a"},
      {"\xEF\xBC\xA1", "\xEF\xBC\xA1"},
  };
  for (const Case& c : cases) EXPECT_EQ(LowerAscii(c.text), c.lower) << c.text;
}

TEST(AsciiCase, ComparesIgnoringAsciiCaseOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"bmp", "BMP", true},
      {"Style", "sTYLE", true},
      {"", "", true},
      {"bmp", "bmpx", false},
      {"@", "`", false},
      {"[", "{", false},
      {"\xEF\xBC\xA1", "\xEF\xBD\x81", false},  // full-width A and a are not ASCII
  };
  for (const Case& c : cases)
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace morvi
