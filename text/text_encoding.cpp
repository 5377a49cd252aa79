#include "text/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "text/cp932_codec.h"

namespace morvi {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The length of the valid UTF-8 sequence at s[i] (a byte below 0x80 is one), 0 when none
// starts there.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  size_t len;
  unsigned int cp;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07u;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (t & 0x3Fu);
  }
  // overlong forms, surrogates and values past U+10FFFF
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return len;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A byte pair that is both a two-byte UTF-8 character and two CP932 half-width katakana:
// lead 0xC2..0xDF (ﾂ..ﾟ), trail 0xA1..0xBF (｡..ｿ).
bool IsAmbiguousPair(std::string_view s, std::size_t i) {
  if (i + 1 >= s.size()) return false;
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  const unsigned char trail = static_cast<unsigned char>(s[i + 1]);
  return lead >= 0xC2 && lead <= 0xDF && trail >= 0xA1 && trail <= 0xBF;
}

// Read as UTF-8, the pair is a sign of Latin-1 (U+00A1..U+00BF: ¡ © ® ° ± ² ³ µ · ½ « » ...)
// or a Latin letter (U+00E1..U+023F: á é ü ą ł ő ...); anything else (modifier letters,
// Greek, Cyrillic, Hebrew, Arabic from 0xCA on) is no likely neighbour of the ASCII around it.
bool IsLatinSign(unsigned char lead) { return lead == 0xC2; }
bool IsLatinLetter(unsigned char lead) { return lead >= 0xC3 && lead <= 0xC8; }

// Valid UTF-8 that is no proof of it: every byte past ASCII is in such pairs. Each run of
// adjacent pairs votes. It reads as UTF-8 when all its characters are Latin signs or letters
// and it is a single sign (「© Taro」, 「25°」) or touches an ASCII letter as accented
// letters do inside words (「Café」); otherwise it reads as katakana (「ﾃｽﾄｱ」, 「ﾋｰﾛｰX」,
// whose UTF-8 reading 「˰۰X」 mixes scripts). The katakana win only with more votes:
// a UTF-8 file can make itself plain with a BOM, and a Shift_JIS one can be saved as UTF-8.
bool ReadsAsHalfWidthKatakana(std::string_view s) {
  int katakana = 0;
  int utf8 = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    if (!IsAmbiguousPair(s, i)) return false;
    const std::size_t begin = i;
    bool latin = true;
    bool sign = false;
    for (; i < s.size() && IsAmbiguousPair(s, i); i += 2) {
      const unsigned char lead = static_cast<unsigned char>(s[i]);
      sign = sign || IsLatinSign(lead);
      latin = latin && (IsLatinSign(lead) || IsLatinLetter(lead));
    }
    const bool singleSign = i - begin == 2 && sign;
    const bool touchesLetter =
        (begin > 0 && IsAsciiLetter(s[begin - 1])) || (i < s.size() && IsAsciiLetter(s[i]));
    if (latin && (singleSign || touchesLetter))
      ++utf8;
    else
      ++katakana;
  }
  return katakana > utf8;
}

}  // namespace

// Eight bytes at a time: data files are mostly ASCII.
bool IsAscii(std::string_view s) {
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    if (word & 0x8080808080808080u) return false;
  }
  for (; i < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    // ASCII runs eight bytes at a time: data files are mostly ASCII.
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      if (word & 0x8080808080808080u) break;
      i += 8;
    }
    if (i >= n) break;
    const std::size_t len = Utf8SequenceLength(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string Utf8WithReplacements(std::string_view bytes, bool* lossless) {
  if (lossless) *lossless = true;
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 16);
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t len = Utf8SequenceLength(bytes, i);
    if (len == 0) {
      if (lossless) *lossless = false;
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

TextEncoding DetectTextEncoding(std::string_view bytes) {
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) return TextEncoding::Utf8Bom;
  // A new or ASCII-only file keeps the original program's encoding when written to.
  if (!IsValidUtf8(bytes) || IsAscii(bytes) || ReadsAsHalfWidthKatakana(bytes))
    return TextEncoding::Cp932;
  return TextEncoding::Utf8;
}

std::string_view Utf8PrefixWithinCp932Bytes(std::string_view utf8, std::size_t limit) {
  if (utf8.size() <= limit) return utf8;  // no character is longer in CP932 than in UTF-8
  std::size_t used = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t len = std::max<std::size_t>(Utf8SequenceLength(utf8, i), 1);
    const std::size_t bytes = len > 1 ? Cp932BytesOfCharacter(utf8.substr(i, len)) : 1;
    if (used + bytes > limit) break;
    used += bytes;
    i += len;
  }
  return utf8.substr(0, i);
}

DecodedText DecodeFileText(std::string_view bytes) {
  DecodedText result;
  result.encoding = DetectTextEncoding(bytes);
  switch (result.encoding) {
    case TextEncoding::Utf8Bom:
      result.utf8 = Utf8WithReplacements(bytes.substr(kUtf8Bom.size()), &result.lossless);
      break;
    case TextEncoding::Utf8:
      result.utf8.assign(bytes);
      break;
    case TextEncoding::Cp932:
      // Both readings agree on ASCII, and most data files are ASCII but for a few names.
      if (IsAscii(bytes))
        result.utf8.assign(bytes);
      else
        result.utf8 = Cp932ToUtf8(bytes, &result.lossless);
      break;
  }
  return result;
}

std::optional<std::string> EncodeText(std::string_view utf8, TextEncoding encoding) {
  if (encoding == TextEncoding::Cp932) return Utf8ToCp932(utf8);
  return std::string(utf8);
}

std::string ReadableFileName(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  bool lossless = true;
  std::string cp932 = Cp932ToUtf8(bytes, &lossless);
  if (lossless) return cp932;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // The longest valid UTF-8 sequence at i, else one stray byte.
    std::size_t length = 0;
    for (std::size_t n = 1; n <= 4 && i + n <= bytes.size(); ++n)
      if (IsValidUtf8(bytes.substr(i, n))) {
        length = n;
        break;
      }
    if (length > 0) {
      shown.append(bytes.substr(i, length));
      i += length;
    } else {
      const auto c = static_cast<unsigned char>(bytes[i++]);
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 0x0F];
    }
  }
  return shown;
}

}  // namespace morvi
