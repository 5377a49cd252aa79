#include "text/text_encoding.h"

#include <gtest/gtest.h>

namespace morvi {
namespace {

struct Cp932Case {
  const char* utf8;
  const char* cp932;
};

// Characters where CP932 differs from plain Shift_JIS (NEC and IBM extensions, the wave
// dash's Windows mapping) and the 0x5C trail byte that naive byte handling breaks.
const Cp932Case kCp932Cases[] = {
    {"①", "\x87\x40"},
    {"～", "\x81\x60"},
    {"㈱", "\x87\x8A"},
    {"ソ", "\x83\x5C"},
    {"表示", "\x95\x5C\x8E\xA6"},
    {"\\", "\\"},
    {"振替休日", "\x90\x55\x91\xD6\x8B\x78\x93\xFA"},
};

TEST(TextEncoding, Cp932RoundTripsWindowsCharacters) {
  for (const Cp932Case& c : kCp932Cases) {
    bool lossless = false;
    EXPECT_EQ(Cp932ToUtf8(c.cp932, &lossless), c.utf8) << c.utf8;
    EXPECT_TRUE(lossless);
    EXPECT_EQ(Utf8ToCp932(c.utf8), std::optional<std::string>(c.cp932)) << c.utf8;
  }
}

TEST(TextEncoding, InvalidCp932BecomesReplacementCharacter) {
  bool lossless = true;
  EXPECT_EQ(Cp932ToUtf8("A\x81\x7F"
                        "B",
                        &lossless),
            "A\xEF\xBF\xBD\x7F"
            "B");
  EXPECT_FALSE(lossless);
  EXPECT_EQ(Cp932ToUtf8("A\x82", &lossless), "A\xEF\xBF\xBD");  // cut in the middle
}

TEST(TextEncoding, DecodeChoosesUtf8OnlyWhenValid) {
  DecodedText bom = DecodeFileText("\xEF\xBB\xBF元日");
  EXPECT_EQ(bom.utf8, "元日");
  EXPECT_EQ(bom.encoding, TextEncoding::Utf8Bom);

  DecodedText utf8 = DecodeFileText("元日");
  EXPECT_EQ(utf8.encoding, TextEncoding::Utf8);

  DecodedText sjis = DecodeFileText("\x8C\xB3\x93\xFA");  // 元日 in CP932
  EXPECT_EQ(sjis.utf8, "元日");
  EXPECT_EQ(sjis.encoding, TextEncoding::Cp932);

  EXPECT_EQ(DecodeFileText("plain").encoding, TextEncoding::Cp932);
}

TEST(TextEncoding, Utf8Validation) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("日本"));
  EXPECT_FALSE(IsValidUtf8("\xC0\x80"));          // overlong NUL
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(IsValidUtf8("\xE6\x97"));          // cut short
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
}

TEST(TextEncoding, UnencodableCharacterIsRefused) {
  EXPECT_EQ(Utf8ToCp932("😀"), std::nullopt);
  EXPECT_EQ(EncodeText("😀", TextEncoding::Utf8), std::optional<std::string>("😀"));
}

}  // namespace
}  // namespace morvi
