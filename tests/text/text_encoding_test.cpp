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

struct DetectCase {
  const char* what;
  std::string bytes;
  TextEncoding encoding;
  std::string utf8;
};

const DetectCase kDetectCases[] = {
    {"ASCII", "Name=plain\r\n", TextEncoding::Cp932, "Name=plain\r\n"},
    {"UTF-8 Japanese", "Name=表示", TextEncoding::Utf8, "Name=表示"},
    {"UTF-8 half-width katakana are three bytes", "Name=ﾃｽﾄ", TextEncoding::Utf8, "Name=ﾃｽﾄ"},
    {"Shift_JIS", "Name=\x95\x5C\x8E\xA6", TextEncoding::Cp932, "Name=表示"},
    // ﾃｽﾄｱ in Shift_JIS is C3 BD C4 B1, valid UTF-8 for "ýı".
    {"Shift_JIS half-width katakana that are valid UTF-8", "Name=\xC3\xBD\xC4\xB1\r\n",
     TextEncoding::Cp932, "Name=ﾃｽﾄｱ\r\n"},
    {"the same between blanks and digits", "A=1 \xC3\xBD\xC4\xB1 2\r\nB=\xC3\xBD",
     TextEncoding::Cp932, "A=1 ﾃｽﾄｱ 2\r\nB=ﾃｽ"},
    {"accented letters inside a word are UTF-8", "Name=Café\r\nUser=Zoë Müller", TextEncoding::Utf8,
     "Name=Café\r\nUser=Zoë Müller"},
    {"an accented letter before a word", "Name=éte", TextEncoding::Utf8, "Name=éte"},
    // No ASCII letter beside it: read as the katakana ﾃｩ. A BOM makes such a file plain.
    {"a lone accented letter reads as Shift_JIS", "Name=é", TextEncoding::Cp932, "Name=ﾃｩ"},
    {"with a BOM it is UTF-8", "\xEF\xBB\xBFName=é", TextEncoding::Utf8Bom, "Name=é"},
    {"Latin beyond the katakana range", "Name=à", TextEncoding::Utf8, "Name=à"},
    {"Japanese UTF-8 settles it", "A=表\r\nB=é", TextEncoding::Utf8, "A=表\r\nB=é"},
    {"a BOM and a stray byte: UTF-8, the byte U+FFFD",
     "\xEF\xBB\xBF"
     "A=表\xFF\r\nB=1",
     TextEncoding::Utf8Bom, "A=表\xEF\xBF\xBD\r\nB=1"},
    {"a BOM and Shift_JIS after it stays UTF-8",
     "\xEF\xBB\xBF"
     "A=\x95\x5C",
     TextEncoding::Utf8Bom, "A=\xEF\xBF\xBD\\"},
    {"a BOM alone", "\xEF\xBB\xBF", TextEncoding::Utf8Bom, ""},
    {"invalid UTF-8 without a BOM", "A=\xFF", TextEncoding::Cp932, "A=\xEF\xBF\xBD"},
};

TEST(TextEncoding, DetectAndDecode) {
  for (const DetectCase& c : kDetectCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DetectTextEncoding(c.bytes), c.encoding);
    const DecodedText decoded = DecodeFileText(c.bytes);
    EXPECT_EQ(decoded.encoding, c.encoding);
    EXPECT_EQ(decoded.utf8, c.utf8);
    EXPECT_EQ(decoded.lossless, c.utf8.find("\xEF\xBF\xBD") == std::string::npos);
  }
}

// Lines as users write them into style and holiday files, each saved in UTF-8 and (where
// CP932 holds every character) in Shift_JIS: each file reads as it was written.
TEST(TextEncoding, RealWorldLinesReadAsWritten) {
  const char* const lines[] = {
      "Name=ベーシック",
      "Name=シンプル（青）",
      "FIX,1,1,元日",
      "FIX,11,3,文化の日,1948",
      "HAPPY3,9,0,敬老の日,2003",
      "Info=1月～3月を表示します",
      "Info=冬のカレンダー ～雪～",
      "User=© Taro Yamada",
      "Info=© 2027 Taro",
      "Info=Copyright ©2027",
      "Info=気温 25°",
      "Info=25°",
      "Info=25°C",
      "Info=±5 px",
      "Info=½ size",
      "Info=«Winter»",
      "User=Café Morvi",
      "User=Zoë Müller",
      "Name=Noël",
      "Name=Łódź",
      "Info=naïve ® 2027",
      "Name=ｼﾝﾌﾟﾙ",
      "Name=ﾋｰﾛｰ",
      "Name=ﾋｰﾛｰX",
      "Name=ｽｰﾊﾟｰﾋｰﾛｰX",
      "Name=ﾃｽﾄｱ",
      "Name=ﾃｽﾄｱ 2",
      "Info=ﾒｰﾙ: taro@example.jp",
      "Info=ﾎﾟｯﾌﾟ Style",
      "Info=ﾃﾞｻﾞｲﾝ by Taro",
      "Name=ﾏｰｸII",
      "Name=ﾀﾛｰ's ｽﾀｲﾙ",
      "Info=ｶﾚﾝﾀﾞｰ2027",
      "User=ﾀﾛｰ Yamada",
      "Name=ﾊﾞｰｼﾞｮﾝ情報",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    const std::string text = std::string(line) + "\r\n";
    const DecodedText utf8 = DecodeFileText(text);
    EXPECT_EQ(utf8.encoding, TextEncoding::Utf8);
    EXPECT_EQ(utf8.utf8, text);
    const std::optional<std::string> sjis = Utf8ToCp932(text);
    if (!sjis || Cp932ToUtf8(*sjis) != text) continue;  // ©, é: not in CP932
    const DecodedText cp932 = DecodeFileText(*sjis);
    EXPECT_EQ(cp932.encoding, TextEncoding::Cp932);
    EXPECT_EQ(cp932.utf8, text);
  }
}

TEST(TextEncoding, Utf8WithReplacements) {
  bool lossless = false;
  EXPECT_EQ(Utf8WithReplacements("表", &lossless), "表");
  EXPECT_TRUE(lossless);
  EXPECT_EQ(Utf8WithReplacements("a\xE8\xA1"
                                 "b\xC0\x80",
                                 &lossless),
            "a\xEF\xBF\xBD\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_FALSE(lossless);
}

TEST(TextEncoding, Utf8PrefixWithinCp932Bytes) {
  const struct {
    std::string text;
    std::size_t limit;
    std::string prefix;
  } cases[] = {
      {"abc", 2, "ab"},
      {"表表", 3, "表"},  // 2 bytes each in CP932, 3 in UTF-8
      {"表表", 4, "表表"},
      {"ｱｲｳ", 2, "ｱｲ"},  // 1 byte each in CP932
      {"😀😀😀", 2, "😀😀"},  // none in CP932: '?' there
      {"a\xFF"
       "b",
       2, "a\xFF"},
      {"", 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Utf8PrefixWithinCp932Bytes(c.text, c.limit), c.prefix) << c.text;
}

}  // namespace
}  // namespace morvi
