#pragma once
// Text at the file boundary. Data files are Shift_JIS (Windows code page 932) as the
// Windows program wrote them, or UTF-8 when a user saved them from a Linux editor.
// Inside the program every text is UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace morvi {

enum class TextEncoding { Cp932, Utf8, Utf8Bom };

struct DecodedText {
  std::string utf8;
  TextEncoding encoding = TextEncoding::Cp932;
  bool lossless = true;  // false when some bytes were not valid CP932 and became U+FFFD
};

// A file that is valid UTF-8 (with or without BOM) is read as UTF-8, anything else as CP932.
// Pure ASCII counts as UTF-8; both readings agree on it.
DecodedText DecodeFileText(std::string_view bytes);

bool IsValidUtf8(std::string_view bytes);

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
