#pragma once
// UTF-16 files with a byte order mark, as Windows' profile functions read and write them when
// a file starts with one: such a file stays UTF-16 when it is rewritten.

#include <optional>
#include <string>
#include <string_view>

namespace morvi {

enum class Utf16Order { None, LittleEndian, BigEndian };

// The order that the file's first two bytes mark (FF FE, FE FF), or None.
Utf16Order Utf16OrderOf(std::string_view bytes);

// The text after the mark as UTF-8; nullopt when it is not UTF-16 (an odd length, a lone
// surrogate), so that nothing of it is lost by a rewrite.
std::optional<std::string> Utf16FileToUtf8(std::string_view bytes, Utf16Order order);

// UTF-8 text as a UTF-16 file of that order, mark first; nullopt when it is not UTF-8.
std::optional<std::string> Utf8ToUtf16File(std::string_view utf8, Utf16Order order);

}  // namespace morvi
