#pragma once
// The conversions between CP932 and UTF-8, done by the platform: iconv on Linux, the code page
// functions on Windows. The same tables on both, Microsoft's CP932.

#include <cstddef>
#include <string_view>

namespace morvi {

// How many bytes one UTF-8 character takes in CP932: 1 when CP932 has no form for it (the '?'
// that Windows makes of it).
std::size_t Cp932BytesOfCharacter(std::string_view utf8Character);

}  // namespace morvi
