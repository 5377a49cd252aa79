#pragma once
// Text at the file boundary. Data files are Shift_JIS (Windows code page 932) as the
// Windows program wrote them, or UTF-8 when a user saved them from a Linux editor.
// Inside the program every text is UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace morvi {

enum class TextEncoding { Cp932, Utf8, Utf8Bom };

struct DecodedText {
  std::string utf8;
  TextEncoding encoding = TextEncoding::Cp932;
  bool lossless = true;  // false when some bytes were not valid and became U+FFFD
};

// How a data file's bytes are read:
// - after a UTF-8 BOM, UTF-8 whatever follows (a byte that is not UTF-8 becomes U+FFFD);
// - without one, UTF-8 when the bytes are valid UTF-8 and not all ASCII, except where the
//   only bytes past ASCII are pairs that CP932 reads as two half-width katakana (lead
//   0xC2..0xDF, trail 0xA1..0xBF) and the katakana reading is the likelier: each run of such
//   pairs counts for UTF-8 when it is Latin (signs U+00A1..U+00BF, letters U+00E1..U+023F)
//   and either one sign (「© Taro」, 「25°」) or next to an ASCII letter (「Café」), and for
//   CP932 otherwise (「ﾃｽﾄｱ」, 「ﾋｰﾛｰX」); CP932 needs more runs than UTF-8. A lone
//   accented letter between blanks (「é」) thus reads as 「ﾃｩ」: a BOM makes any UTF-8 file
//   plain, and a Shift_JIS file that reads wrong can be saved as UTF-8.
// - anything else is CP932, ASCII included (both readings agree on it).
TextEncoding DetectTextEncoding(std::string_view bytes);

// The file's text as UTF-8, read as DetectTextEncoding says (the BOM left out).
DecodedText DecodeFileText(std::string_view bytes);

bool IsValidUtf8(std::string_view bytes);
// No byte at or above 0x80: both readings agree.
bool IsAscii(std::string_view bytes);

// `bytes` with every sequence that is not UTF-8 replaced by U+FFFD, one per byte; clears
// `lossless` when there was one.
std::string Utf8WithReplacements(std::string_view bytes, bool* lossless = nullptr);

// The longest prefix of the UTF-8 text whose CP932 form takes at most `limit` bytes, cut
// between characters. A character that CP932 cannot hold counts one byte, as the '?' that
// Windows makes of it; a stray byte counts one.
std::string_view Utf8PrefixWithinCp932Bytes(std::string_view utf8, std::size_t limit);

// CP932 <-> UTF-8. Cp932ToUtf8 replaces invalid sequences with U+FFFD and clears `lossless`;
// Utf8ToCp932 gives nullopt when a character has no CP932 form.
std::string Cp932ToUtf8(std::string_view cp932, bool* lossless = nullptr);
std::optional<std::string> Utf8ToCp932(std::string_view utf8);

// A file name's bytes as a person can read them: UTF-8 as it is, else Shift_JIS (what a
// Windows zip leaves) when every byte decodes, else UTF-8 with each stray byte as "\xNN".
std::string ReadableFileName(std::string_view bytes);

// Text as the bytes of `encoding` (a BOM is not added here: it belongs to the file's start).
std::optional<std::string> EncodeText(std::string_view utf8, TextEncoding encoding);

}  // namespace morvi
