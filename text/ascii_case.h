#pragma once
// ASCII letter case: file extensions, desktop names, INI section and key names. Only A-Z and
// a-z change; every other byte (a Shift_JIS or UTF-8 byte included) stays as it is.

#include <string>
#include <string_view>

namespace morvi {

char LowerAscii(char c);
std::string LowerAscii(std::string_view text);

// Equal once ASCII letters are lowered, byte for byte otherwise.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace morvi
