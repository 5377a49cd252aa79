#include "text/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace morvi {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle OpenIconv(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return IconvHandle(cd);
}

// Converts as far as possible. On an invalid or unconvertible sequence, calls
// onBad(position) which returns how many input bytes to skip, or 0 to give up.
template <typename OnBad>
bool Convert(iconv_t cd, std::string_view in, std::string& out, OnBad onBad) {
  out.clear();
  out.reserve(in.size() * 3 / 2 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buffer[4096];
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a truncated sequence at the end)
    size_t skip = onBad(out);
    if (skip == 0) return false;
    if (skip > srcLeft) skip = srcLeft;
    src += skip;
    srcLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return true;
}

}  // namespace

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
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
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
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3Fu);
    }
    // overlong forms, surrogates and values past U+10FFFF
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

std::string Cp932ToUtf8(std::string_view cp932, bool* lossless) {
  if (lossless) *lossless = true;
  std::string out;
  IconvHandle cd = OpenIconv("UTF-8", "CP932");
  if (!cd) {
    out.assign(cp932);
    return out;
  }
  Convert(static_cast<iconv_t>(cd.get()), cp932, out, [&](std::string& sofar) -> size_t {
    if (lossless) *lossless = false;
    sofar += "\xEF\xBF\xBD";
    return 1;
  });
  return out;
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  IconvHandle cd = OpenIconv("CP932", "UTF-8");
  if (!cd) return std::nullopt;
  std::string out;
  if (!Convert(static_cast<iconv_t>(cd.get()), utf8, out, [](std::string&) { return size_t{0}; }))
    return std::nullopt;
  return out;
}

DecodedText DecodeFileText(std::string_view bytes) {
  DecodedText result;
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom && IsValidUtf8(bytes.substr(kUtf8Bom.size()))) {
    result.utf8.assign(bytes.substr(kUtf8Bom.size()));
    result.encoding = TextEncoding::Utf8Bom;
    return result;
  }
  if (IsValidUtf8(bytes)) {
    bool ascii = true;
    for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    result.utf8.assign(bytes);
    // A new or ASCII-only file keeps the original program's encoding when written to.
    result.encoding = ascii ? TextEncoding::Cp932 : TextEncoding::Utf8;
    return result;
  }
  result.utf8 = Cp932ToUtf8(bytes, &result.lossless);
  result.encoding = TextEncoding::Cp932;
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
