/*
 * Converts whole UTF-16 files to UTF-8 and back, one code point at a time, never substituting a
 * character: input that cannot be carried over exactly gives nullopt. The order Utf16OrderOf finds
 * is passed to either direction, so a caller that keeps it can write the file back in the same
 * byte order. Reading joins units into code points and appends UTF-8; writing decodes strictly and
 * splits again.
 */
#include "text/utf16.h"

#include <cstdint>

namespace morvi {
namespace {

// Needs at + 1 inside `bytes`; the callers check that. The unsigned casts keep bytes from 0x80 up
// from sign-extending into the other half.
std::uint32_t Unit(std::string_view bytes, std::size_t at, Utf16Order order) {
  const auto a = static_cast<unsigned char>(bytes[at]);
  const auto b = static_cast<unsigned char>(bytes[at + 1]);
  return order == Utf16Order::LittleEndian ? (b << 8 | a) : (a << 8 | b);
}

void AppendUnit(std::string& out, std::uint32_t unit, Utf16Order order) {
  const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
  if (order == Utf16Order::LittleEndian) {
    out += low;
    out += high;
  } else {
    out += high;
    out += low;
  }
}

// Trusts `cp` to be a valid code point. U+3042 takes the third branch and becomes E3 81 82.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The code point of the UTF-8 sequence at s[i], advancing i; nullopt when none starts there.
std::optional<std::uint32_t> NextCodePoint(std::string_view s, std::size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // 0x80..0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong ones, and 0xF5 up
  // would pass U+10FFFF: all get length 0.
  std::size_t length = c < 0x80                 ? 1
                       : c >= 0xC2 && c <= 0xDF ? 2
                       : c >= 0xE0 && c <= 0xEF ? 3
                       : c >= 0xF0 && c <= 0xF4 ? 4
                                                : 0;
  if (length == 0 || i + length > s.size()) return std::nullopt;
  // The mask leaves the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  std::uint32_t cp = length == 1 ? c : c & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return std::nullopt;
    cp = cp << 6 | (t & 0x3F);
  }
  // The smallest value each length may carry, so overlong forms fail: E0 80 80 decodes to 0, below
  // 0x800.
  static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return std::nullopt;
  i += length;
  return cp;
}

}  // namespace

Utf16Order Utf16OrderOf(std::string_view bytes) {
  if (bytes.substr(0, 2) == "\xFF\xFE") return Utf16Order::LittleEndian;
  if (bytes.substr(0, 2) == "\xFE\xFF") return Utf16Order::BigEndian;
  return Utf16Order::None;
}

std::optional<std::string> Utf16FileToUtf8(std::string_view bytes, Utf16Order order) {
  if (order == Utf16Order::None || bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 2; i < bytes.size(); i += 2) {
    std::uint32_t cp = Unit(bytes, i, order);
    // A low surrogate is valid only after a high one, and the pair branch below consumes those.
    if (cp >= 0xDC00 && cp <= 0xDFFF) return std::nullopt;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 3 >= bytes.size()) return std::nullopt;
      const std::uint32_t low = Unit(bytes, i + 2, order);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::optional<std::string> Utf8ToUtf16File(std::string_view utf8, Utf16Order order) {
  if (order == Utf16Order::None) return std::nullopt;
  std::string out;
  out.reserve(2 + utf8.size() * 2);
  // U+FEFF in the chosen order yields the very bytes that Utf16OrderOf looks for.
  AppendUnit(out, 0xFEFF, order);
  for (std::size_t i = 0; i < utf8.size();) {
    const std::optional<std::uint32_t> cp = NextCodePoint(utf8, i);
    if (!cp) return std::nullopt;
    if (*cp < 0x10000) {
      AppendUnit(out, *cp, order);
    } else {
      AppendUnit(out, 0xD800 + ((*cp - 0x10000) >> 10), order);
      AppendUnit(out, 0xDC00 + ((*cp - 0x10000) & 0x3FF), order);
    }
  }
  return out;
}

}  // namespace morvi
