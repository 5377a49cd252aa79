// The INI reader and writer: the Windows profile rules, the 254-byte value limit, the file's
// own encoding, byte-exact preservation of everything a write does not touch, and atomic
// rewrites that never lose the old file.

#include "profiles/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/profiles/profile_fixtures.h"
#include "tests/support/test_support.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;
using test::FolderEntries;
using test::Sjis;

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct ReadCase {
  const char* what;
  std::string file;  // bytes of "t.ini"; ASCII here, so the encoding does not matter
  const char* expected;
};

TEST(ReadProfileString, FollowsTheWindowsProfileRules) {
  using namespace std::string_literals;
  const ReadCase cases[] = {
      {"names ignore letter case", "[SETTING]\r\nquality=55\r\n", "55"},
      {"blanks around names and value", "[ Setting ]\r\n  Quality  =  55  \r\n", "55"},
      {"tabs count as blanks", "[Setting]\r\n\tQuality\t=\t55\t\r\n", "55"},
      {"double quotes are removed", "[Setting]\r\nQuality=\"  a b  \"\r\n", "  a b  "},
      {"single quotes are removed", "[Setting]\r\nQuality='x'\r\n", "x"},
      {"quotes that do not match stay", "[Setting]\r\nQuality=\"x'\r\n", "\"x'"},
      {"a lone quote stays", "[Setting]\r\nQuality=\"\r\n", "\""},
      {"inner quotes stay", "[Setting]\r\nQuality=a\"b\"\r\n", "a\"b\""},
      {"the first key wins", "[Setting]\r\nQuality=1\r\nquality=2\r\n", "1"},
      {"a repeated section is not searched", "[Setting]\r\nA=1\r\n[setting]\r\nQuality=2\r\n",
       "dflt"},
      {"a key of another section is not taken", "[Other]\r\nQuality=1\r\n[Setting]\r\nQuality=2",
       "2"},
      {"present but empty", "[Setting]\r\nQuality=\r\n", ""},
      {"present, blanks only", "[Setting]\r\nQuality=   \r\n", ""},
      {"empty quotes", "[Setting]\r\nQuality=\"\"\r\n", ""},
      {"missing key", "[Setting]\r\nOther=1\r\n", "dflt"},
      {"missing section", "[Other]\r\nQuality=1\r\n", "dflt"},
      {"empty file", "", "dflt"},
      {"a comment is not a key", "[Setting]\r\n;Quality=9\r\nQuality=3\r\n", "3"},
      {"an indented comment", "[Setting]\r\n  ; Quality=9\r\n", "dflt"},
      {"keys before any section belong to none", "Quality=9\r\n[Setting]\r\n", "dflt"},
      {"'=' inside the value", "[Setting]\r\nQuality=a=b\r\n", "a=b"},
      {"LF line ends", "[Setting]\nQuality=5\n", "5"},
      {"CR line ends", "[Setting]\rQuality=5\r", "5"},
      {"no line end at the end", "[Setting]\r\nQuality=5", "5"},
      {"text after the header", "[Setting] ; the settings\r\nQuality=5\r\n", "5"},
      {"a header without ']' is not a header", "[Setting]\r\n[Broken\r\nQuality=5\r\n", "5"},
      {"a line without '=' is not a key", "[Setting]\r\nQuality\r\n", "dflt"},
      {"an empty key name is no key", "[Setting]\r\n=5\r\n", "dflt"},
      {"a NUL ends the value", "[Setting]\r\nQuality=ab\0cd\r\n"s, "ab"},
      {"'#' is not a comment mark", "[Setting]\r\n#x=1\r\nQuality=4\r\n", "4"},
  };
  test::TempDir dir;
  for (const ReadCase& c : cases) {
    test::WriteFile(dir / "t.ini", c.file);
    EXPECT_EQ(ReadProfileString("Setting", "Quality", "dflt", dir / "t.ini"), c.expected) << c.what;
  }
}

TEST(ReadProfileString, MissingFileGivesTheDefaultAndCreatesNothing) {
  test::TempDir dir;
  EXPECT_EQ(ReadProfileString("Setting", "Quality", "50", dir / "Morvi.ini"), "50");
  EXPECT_EQ(ReadProfileString("Setting", "Quality", "", dir / "Morvi.ini"), "");
  EXPECT_TRUE(FolderEntries(dir.path()).empty());
}

TEST(ReadProfileString, NotARegularFileGivesTheDefault) {
  test::TempDir dir;
  fs::create_directory(dir / "Morvi.ini");
  EXPECT_EQ(ReadProfileString("Setting", "Quality", "50", dir / "Morvi.ini"), "50");
#ifndef _WIN32
  // A FIFO would block a plain open; it must not hang the program.
  ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
  EXPECT_EQ(ReadProfileString("Setting", "Quality", "50", dir / "fifo.ini"), "50");
#endif
}

struct LimitCase {
  const char* what;
  std::string file;
  std::string expected;
};

// The original's buffer held 254 bytes of Shift_JIS; a UTF-8 file is measured the same way,
// so the same text is cut at the same character in either encoding.
TEST(ReadProfileString, ValueIsCut254ShiftJisBytesWithoutSplittingACharacter) {
  const std::string a300 = Repeat("a", 300);
  const LimitCase cases[] = {
      {"300 single-byte characters", "[S]\r\nK=" + a300 + "\r\n", Repeat("a", 254)},
      {"quotes are removed before the cut", "[S]\r\nK=\"" + a300 + "\"\r\n", Repeat("a", 254)},
      {"CP932 double-byte: 127 characters fill 254 bytes",
       Sjis("[S]\r\nK=" + Repeat("表", 200) + "\r\n"), Repeat("表", 127)},
      {"CP932: a character that would cross byte 254 is left out",
       Sjis("[S]\r\nK=a" + Repeat("ソ", 200) + "\r\n"), "a" + Repeat("ソ", 126)},
      {"CP932 half-width katakana are one byte each",
       Sjis("[S]\r\nK=表" + Repeat("ｱ", 300) + "\r\n"), "表" + Repeat("ｱ", 252)},
      {"UTF-8: 100 characters of 3 bytes are 200 bytes of Shift_JIS",
       "[S]\r\nK=" + Repeat("表", 100) + "\r\n", Repeat("表", 100)},
      {"UTF-8: 127 double-byte characters, as in CP932", "[S]\r\nK=" + Repeat("表", 200) + "\r\n",
       Repeat("表", 127)},
      {"UTF-8 with BOM: a character that would cross byte 254 is left out",
       "\xEF\xBB\xBF[S]\r\nK=x" + Repeat("表", 200) + "\r\n", "x" + Repeat("表", 126)},
      {"UTF-8 half-width katakana are one byte each", "[S]\r\nK=表" + Repeat("ｱ", 300) + "\r\n",
       "表" + Repeat("ｱ", 252)},
      {"UTF-8: a character CP932 has not counts one byte",
       "[S]\r\nK=表" + Repeat("😀", 300) + "\r\n", "表" + Repeat("😀", 252)},
      {"UTF-8 with BOM: a stray byte counts one and reads as U+FFFD",
       "\xEF\xBB\xBF[S]\r\nK=\xFF" + Repeat("b", 300) + "\r\n", "\xEF\xBF\xBD" + Repeat("b", 253)},
      {"exactly 254 bytes stay whole", "[S]\r\nK=" + Repeat("b", 254) + "\r\n", Repeat("b", 254)},
  };
  test::TempDir dir;
  for (const LimitCase& c : cases) {
    test::WriteFile(dir / "t.ini", c.file);
    EXPECT_EQ(ReadProfileString("S", "K", "", dir / "t.ini"), c.expected) << c.what;
  }
  // The default goes through the same buffer.
  EXPECT_EQ(ReadProfileString("S", "Missing", a300, dir / "t.ini"), Repeat("a", 254));
}

// Text that the original editors wrote in Shift_JIS reads as they wrote it, also where its
// bytes happen to be valid UTF-8; UTF-8 files with accented words stay UTF-8.
TEST(ReadProfileString, AmbiguousFilesReadAsTheirEditorsWroteThem) {
  test::TempDir dir;
  const fs::path file = dir / "t.style";
  test::WriteFile(file, "[StyleInfo]\r\nName=\xC3\xBD\xC4\xB1\r\nUser=\xC3\xBD\r\n");
  EXPECT_EQ(ReadProfileString("StyleInfo", "Name", "", file), "ﾃｽﾄｱ");
  EXPECT_EQ(ReadProfileString("StyleInfo", "User", "", file), "ﾃｽ");
  test::WriteFile(file, "[StyleInfo]\r\nName=Café\r\n");
  EXPECT_EQ(ReadProfileString("StyleInfo", "Name", "", file), "Café");
  // Written and read back in the file's Shift_JIS.
  test::WriteFile(file, "[S]\r\nA=1\r\n");
  ASSERT_TRUE(WriteProfileString("S", "A", "ﾃｽﾄｱ", file).ok);
  EXPECT_EQ(test::ReadFile(file), "[S]\r\nA=\xC3\xBD\xC4\xB1\r\n");
  EXPECT_EQ(ReadProfileString("S", "A", "", file), "ﾃｽﾄｱ");
}

TEST(ReadProfileString, ReadsCp932WithWindowsCharactersAndTrailBytesThatLookLikeAscii) {
  test::TempDir dir;
  // ソ and 表 end in 0x5C ('\'), ゾ in 0x5D (']'), ア in 0x41 ('A') and ヂ in 0x61 ('a').
  test::WriteFile(dir / "t.ini", Sjis("[表示]\r\n"
                                      "ソ=①～㈱\r\n"
                                      "ヂ=small a\r\n"
                                      "ア=capital A\r\n"
                                      "[ゾ\r\n"
                                      "表=not a header above\r\n"
                                      "[ゾーン]\r\n"
                                      "パス=C:\\表\\ソフト\r\n"));
  const fs::path file = dir / "t.ini";
  EXPECT_EQ(ReadProfileString("表示", "ソ", "", file), "①～㈱");
  EXPECT_EQ(ReadProfileString("表示", "ア", "", file), "capital A");
  EXPECT_EQ(ReadProfileString("表示", "ヂ", "", file), "small a");
  EXPECT_EQ(ReadProfileString("表示", "表", "", file), "not a header above");
  EXPECT_EQ(ReadProfileString("ゾーン", "パス", "", file), "C:\\表\\ソフト");
  EXPECT_EQ(ReadProfileString("ゾ", "表", "none", file), "none");
}

TEST(ReadProfileString, ReadsUtf8WithAndWithoutBom) {
  test::TempDir dir;
  for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
    test::WriteFile(dir / "t.ini", bom + "[表示]\nソ=①～㈱😀\n");
    EXPECT_EQ(ReadProfileString("表示", "ソ", "", dir / "t.ini"), "①～㈱😀") << bom.size();
  }
  // A BOM is not part of the first section's name.
  test::WriteFile(dir / "t.ini", "\xEF\xBB\xBF[Setting]\r\nQuality=5\r\n");
  EXPECT_EQ(ReadProfileString("Setting", "Quality", "", dir / "t.ini"), "5");
}

// What Notepad's "Unicode" and Windows' profile functions make: UTF-16 after a byte order
// mark, read as such and kept so when a key is written.
std::string Utf16Le(std::u16string_view units) {
  std::string out;
  for (char16_t u : units) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

TEST(WriteProfileString, AUtf16FileIsReadAndStaysUtf16) {
  test::TempDir dir;
  const fs::path file = dir / "Morvi.ini";
  test::WriteFile(file, Utf16Le(u"\uFEFF[Setting]\r\nQuality=80\r\n; 設定😀\r\n"));
  EXPECT_EQ(ReadProfileString("Setting", "Quality", "", file), "80");
  ASSERT_TRUE(WriteProfileString("Setting", "Quality", "95", file).ok);
  ASSERT_TRUE(WriteProfileString("表示", "名前", "カレンダー", file).ok);
  EXPECT_EQ(test::ReadFile(file),
            Utf16Le(u"\uFEFF[Setting]\r\nQuality=95\r\n; 設定😀\r\n[表示]\r\n名前=カレンダー\r\n"));
  EXPECT_EQ(ReadProfileString("表示", "名前", "", file), "カレンダー");
}

TEST(WriteProfileString, ADamagedUtf16FileIsNeitherReadNorRewritten) {
  test::TempDir dir;
  const fs::path file = dir / "Morvi.ini";
  const std::string damaged = Utf16Le(u"\uFEFF[Setting]\r\nQuality=80\r\n") + "x";
  test::WriteFile(file, damaged);
  EXPECT_EQ(ReadProfileString("Setting", "Quality", "50", file), "50");
  const WriteResult written = WriteProfileString("Setting", "Quality", "95", file);
  EXPECT_FALSE(written.ok);
  EXPECT_NE(written.reason.find("UTF-16"), std::string::npos) << written.reason;
  EXPECT_EQ(test::ReadFile(file), damaged);
}

TEST(ReadProfileString, InvalidCp932BytesDoNotStopTheReader) {
  test::TempDir dir;
  test::WriteFile(dir / "t.ini", "[S]\r\nBad=x\x81\x20y\xFF\r\nK=ok\r\n");
  EXPECT_EQ(ReadProfileString("S", "K", "", dir / "t.ini"), "ok");
  EXPECT_EQ(ReadProfileString("S", "Bad", "", dir / "t.ini"), "x\xEF\xBF\xBD y\xEF\xBF\xBD");
}

TEST(TrimAtNull, CutsAtTheFirstNulUnlessTheTextBeginsWithIt) {
  using namespace std::string_literals;
  const struct {
    std::string in, out;
  } cases[] = {
      {"abc\0def"s, "abc"}, {"abcdef", "abcdef"},   {"\0abc"s, "\0abc"s}, {"", ""},
      {"a\0\0b"s, "a"},     {"abc\0     "s, "abc"}, {"\0"s, "\0"s},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimAtNull(c.in), c.out) << c.in.size();
}

struct WriteCase {
  const char* what;
  std::string before;
  const char* section;
  const char* key;
  std::string value;
  std::string after;  // exact bytes
};

TEST(WriteProfileString, SetsOneKeyAndKeepsEveryOtherByte) {
  const WriteCase cases[] = {
      {"new file", "", "Setting", "Quality", "55", "[Setting]\r\nQuality=55\r\n"},
      {"replace: only the first key's value changes, its spelling and blanks stay",
       "; top\r\n[Other]\r\nx = \"q\"\r\n\r\n[SETTING]\r\n quality = 55 \r\nQuality=77\r\n",
       "Setting", "Quality", "10",
       "; top\r\n[Other]\r\nx = \"q\"\r\n\r\n[SETTING]\r\n quality = 10\r\nQuality=77\r\n"},
      {"new key after the section's last key", "[Setting]\r\nA=1\r\n\r\n[Other]\r\nB=2\r\n",
       "Setting", "C", "3", "[Setting]\r\nA=1\r\nC=3\r\n\r\n[Other]\r\nB=2\r\n"},
      {"new key in a section without keys", "[Setting]\r\n; note\r\n[Other]\r\n", "Setting", "C",
       "3", "[Setting]\r\nC=3\r\n; note\r\n[Other]\r\n"},
      {"new section at the end of a file without a last line end", "[Other]\r\nB=2", "Setting", "C",
       "3", "[Other]\r\nB=2\r\n[Setting]\r\nC=3\r\n"},
      {"new key after a last line without line end", "[Setting]\r\nA=1", "Setting", "C", "3",
       "[Setting]\r\nA=1\r\nC=3\r\n"},
      {"LF file gets LF", "[Setting]\nA=1\n", "Setting", "C", "3", "[Setting]\nA=1\nC=3\n"},
      {"mixed line ends stay as they are", "[Setting]\r\nA=1\n; x\r", "Setting", "A", "2",
       "[Setting]\r\nA=2\n; x\r"},
      {"a repeated section: the first one gets the key", "[Setting]\r\nA=1\r\n[Setting]\r\nB=2\r\n",
       "Setting", "B", "5", "[Setting]\r\nA=1\r\nB=5\r\n[Setting]\r\nB=2\r\n"},
      {"keys before the first section stay", "X=1\r\n[Setting]\r\n", "Setting", "X", "2",
       "X=1\r\n[Setting]\r\nX=2\r\n"},
      {"empty value", "[S]\r\nA=1\r\n", "S", "A", "", "[S]\r\nA=\r\n"},
      {"blanks around a value are kept by quoting", "", "S", "A", " x ", "[S]\r\nA=\" x \"\r\n"},
      {"a quoted value keeps its quotes", "", "S", "A", "\"q\"", "[S]\r\nA=\"\"q\"\"\r\n"},
      {"invalid CP932 elsewhere stays byte for byte", "[S]\r\nX=\x81\x20\xFF\r\nA=1\r\n", "S", "A",
       "2", "[S]\r\nX=\x81\x20\xFF\r\nA=2\r\n"},
      {"CP932 file: the key is written in CP932", Sjis("[設定]\r\nA=表\r\n"), "設定", "B",
       "ソ①～㈱", Sjis("[設定]\r\nA=表\r\nB=ソ①～㈱\r\n")},
      {"UTF-8 file: the key is written in UTF-8", "[設定]\nA=表\n", "設定", "B", "ソ😀",
       "[設定]\nA=表\nB=ソ😀\n"},
      {"UTF-8 file with BOM keeps its BOM", "\xEF\xBB\xBF[設定]\r\nA=1\r\n", "設定", "A", "表",
       "\xEF\xBB\xBF[設定]\r\nA=表\r\n"},
      {"an ASCII file takes CP932", "[S]\r\nA=1\r\n", "S", "A", "表", Sjis("[S]\r\nA=表\r\n")},
  };
  test::TempDir dir;
  const fs::path file = dir / "t.ini";
  for (const WriteCase& c : cases) {
    fs::remove(file);
    if (!c.before.empty()) test::WriteFile(file, c.before);
    const WriteResult r = WriteProfileString(c.section, c.key, c.value, file);
    EXPECT_TRUE(r.ok) << c.what << ": " << r.reason;
    EXPECT_EQ(test::ReadFile(file), c.after) << c.what;
    EXPECT_EQ(ReadProfileString(c.section, c.key, "dflt", file), c.value) << c.what;
  }
}

TEST(WriteProfileString, RefusesWhatItCannotWriteAndLeavesTheFile) {
  const struct {
    const char* what;
    std::string before;  // "" means no file
    std::string section, key, value;
  } cases[] = {
      {"a line break in the value would add lines", "[S]\r\nA=1\r\n", "S", "A", "2\r\n[X]"},
      {"a NUL in the value", "[S]\r\nA=1\r\n", "S", "A", std::string("a\0b", 3)},
      {"'=' in the key", "[S]\r\nA=1\r\n", "S", "A=B", "1"},
      {"a key that would read as a comment", "[S]\r\nA=1\r\n", "S", ";A", "1"},
      {"an empty key", "[S]\r\nA=1\r\n", "S", " ", "1"},
      {"an empty section", "[S]\r\nA=1\r\n", "", "A", "1"},
      {"a character CP932 cannot hold, CP932 file", Sjis("[S]\r\nA=表\r\n"), "S", "A", "😀"},
      {"a character CP932 cannot hold, new file", "", "S", "A", "é"},
      // The encoding is told from the bytes; a write must not change how the rest reads.
      // ｱﾃｽ is 0xB1 0xC3 0xBD; after "a" the pair reads as the UTF-8 "aý" of a Latin word.
      {"CP932 bytes that would make the file read as UTF-8", "[S]\r\nA=1\r\n", "S", "A", "aﾃｽ"},
      {"removing the only byte that is not UTF-8", "; 表\r\n[S]\r\nK=\xF3\r\n", "S", "K", "1"},
  };
  test::TempDir dir;
  const fs::path file = dir / "t.ini";
  for (const auto& c : cases) {
    fs::remove(file);
    if (!c.before.empty()) test::WriteFile(file, c.before);
    const WriteResult r = WriteProfileString(c.section, c.key, c.value, file);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_FALSE(r.reason.empty()) << c.what;
    if (c.before.empty())
      EXPECT_FALSE(fs::exists(file)) << c.what;
    else
      EXPECT_EQ(test::ReadFile(file), c.before) << c.what;
  }
}

TEST(WriteProfileStrings, WritesAllKeysInOneRewriteOrNone) {
  test::TempDir dir;
  const fs::path file = dir / "t.ini";
  WriteResult r = WriteProfileStrings("S", {{"B", "2"}, {"A", "1"}, {"B", "3"}}, file);
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(test::ReadFile(file), "[S]\r\nB=3\r\nA=1\r\n");

  r = WriteProfileStrings("S", {{"A", "9"}, {"B", "bad\n"}}, file);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(test::ReadFile(file), "[S]\r\nB=3\r\nA=1\r\n");
}

TEST(WriteProfileString, EveryValueReadsBackAsWritten) {
  const std::string values[] = {
      "0",      "-1",  "",     " ",      "  lead", "trail  ", "'q'",      "\"",
      "a\"b\"", "x=y", ";not", "[sect]", "①～㈱",  "ｱｲｳｴｵ",   "C:\\表\\", Repeat("z", 254)};
  test::TempDir dir;
  for (const std::string& v : values) {
    const WriteResult r = WriteProfileString("S", "K", v, dir / "t.ini");
    ASSERT_TRUE(r.ok) << v << ": " << r.reason;
    EXPECT_EQ(ReadProfileString("S", "K", "dflt", dir / "t.ini"), v);
  }
}

TEST(WriteProfileString, LeavesNoTemporaryFileAndKeepsPermissions) {
  MORVI_POSIX_ONLY("mode bits");
  test::TempDir dir;
  const fs::path file = dir / "Morvi.ini";
  test::WriteFile(file, "[Setting]\r\nQuality=1\r\n");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(WriteProfileString("Setting", "Quality", "2", file).ok);
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"Morvi.ini"});
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(WriteProfileString, WritesThroughASymbolicLinkAndKeepsTheLink) {
  MORVI_POSIX_ONLY("symbolic links");
  test::TempDir dir;
  fs::create_directory(dir / "real");
  fs::create_directory(dir / "app");
  test::WriteFile(dir / "real" / "Morvi.ini", "[Setting]\r\nQuality=1\r\n");
  fs::create_symlink("../real/Morvi.ini", dir / "app" / "Morvi.ini");
  const fs::path link = dir / "app" / "Morvi.ini";
  ASSERT_TRUE(WriteProfileString("Setting", "Quality", "2", link).ok);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::ReadFile(dir / "real" / "Morvi.ini"), "[Setting]\r\nQuality=2\r\n");
  EXPECT_EQ(FolderEntries(dir / "real"), std::vector<std::string>{"Morvi.ini"});
  EXPECT_EQ(FolderEntries(dir / "app"), std::vector<std::string>{"Morvi.ini"});

  // A link to nowhere: the file it names is created, the link stays.
  fs::create_symlink("../real/new.ini", dir / "app" / "new.ini");
  ASSERT_TRUE(WriteProfileString("S", "K", "v", dir / "app" / "new.ini").ok);
  EXPECT_TRUE(fs::is_symlink(dir / "app" / "new.ini"));
  EXPECT_EQ(test::ReadFile(dir / "real" / "new.ini"), "[S]\r\nK=v\r\n");

  fs::create_symlink("loop.ini", dir / "app" / "loop.ini");
  EXPECT_FALSE(WriteProfileString("S", "K", "v", dir / "app" / "loop.ini").ok);
}

TEST(WriteProfileString, FailsWithAReasonWhereNothingCanBeWritten) {
  test::TempDir dir;
  test::WriteFile(dir / "file", "x");
  fs::create_directory(dir / "Morvi.ini");
  for (const fs::path& target :
       {dir / "file" / "Morvi.ini", dir / "Morvi.ini", dir / "missing" / "Morvi.ini"}) {
    const WriteResult r = WriteProfileString("Setting", "Quality", "1", target);
    EXPECT_FALSE(r.ok) << target;
    EXPECT_NE(r.reason.find(target.parent_path().string()), std::string::npos) << r.reason;
  }
  EXPECT_EQ(test::ReadFile(dir / "file"), "x");
}

TEST(WriteProfileString, ReadOnlyFolderFailsAndKeepsTheOldFile) {
  MORVI_POSIX_ONLY("a folder's write permission");
  test::TempDir dir;
  const std::string before = "; mine\r\n[Setting]\r\nQuality=1\r\n";
  const fs::path file = dir / "Morvi.ini";
  test::WriteFile(file, before);
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  test::RunUnprivileged([&]() -> std::string {
    const WriteResult r = WriteProfileString("Setting", "Quality", "2", file);
    if (r.ok) return "write into a read-only folder reported success";
    if (r.reason.empty()) return "no reason given";
    if (test::ReadFile(file) != before) return "old file changed";
    if (FolderEntries(dir.path()) != std::vector<std::string>{"Morvi.ini"})
      return "something was left in the folder";
    return {};
  });
}

TEST(WriteProfileString, UnreadableFileIsNotReplaced) {
  test::TempDir dir;
  const fs::path file = dir / "Morvi.ini";
  test::WriteFile(file, "[Setting]\r\nQuality=1\r\nOther=keep me\r\n");
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(file, fs::perms::none);
  test::RunUnprivileged([&]() -> std::string {
    const WriteResult r = WriteProfileString("Setting", "Quality", "2", file);
    if (r.ok) return "a file it could not read was replaced";
    return {};
  });
  fs::permissions(file, fs::perms::owner_read);
  EXPECT_EQ(test::ReadFile(file), "[Setting]\r\nQuality=1\r\nOther=keep me\r\n");
}

TEST(ProfileDocument, ReadKeysGivesEachKeyAsReadWould) {
  test::TempDir dir;
  test::WriteFile(dir / "t.ini", "[A]\r\nx=1\r\n[B]\r\ny=\r\nx=2\r\nx=3\r\n");
  const ProfileDocument doc = ProfileDocument::Load(dir / "t.ini");
  EXPECT_EQ(doc.ReadKeys("b", {{"X", "d1"}, {"Y", "d2"}, {"Z", "d3"}}),
            (std::vector<std::string>{"2", "", "d3"}));
  EXPECT_EQ(doc.Read("a", "x", ""), "1");
  EXPECT_EQ(doc.ReadKeys("C", {{"x", "d"}}), std::vector<std::string>{"d"});
}

TEST(ProfileDocument, HugeFilesAreReadOnceAndOversizedOnesAreLeftAlone) {
  test::TempDir dir;
  const fs::path file = dir / "Morvi.ini";
  // 50 MB of lines before the section, a 10 MB value, and keys after it.
  const std::string block =
      "; " + std::string(90, '-') + "\r\n[x]\r\nk=v\r\n" + std::string(60, ' ') + "\r\n";
  std::string big;
  big.reserve(61u << 20);
  while (big.size() < (50u << 20)) big += block;
  big += "[Setting]\r\nHuge=" + std::string(10u << 20, '7') + "\r\nQuality=55\r\n";
  test::WriteFile(file, big);
  const ProfileDocument doc = ProfileDocument::Load(file);
  EXPECT_EQ(doc.ReadKeys("Setting", {{"Quality", ""}, {"Huge", ""}}),
            (std::vector<std::string>{"55", std::string(254, '7')}));
  ASSERT_TRUE(WriteProfileString("Setting", "Quality", "56", file).ok);
  EXPECT_EQ(ReadProfileString("Setting", "Quality", "", file), "56");
  EXPECT_EQ(fs::file_size(file), big.size());

  // Past the size limit: defaults, and no rewrite of a file we did not read.
  test::WriteFile(dir / "over.ini", "[Setting]\r\nQuality=1\r\n");
  fs::resize_file(dir / "over.ini", kMaxProfileFileBytes + 1);
  EXPECT_EQ(ReadProfileString("Setting", "Quality", "50", dir / "over.ini"), "50");
  EXPECT_FALSE(WriteProfileString("Setting", "Quality", "2", dir / "over.ini").ok);
  EXPECT_EQ(fs::file_size(dir / "over.ini"), kMaxProfileFileBytes + 1);
}

}  // namespace
}  // namespace morvi
