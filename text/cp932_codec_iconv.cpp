#include <iconv.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "text/cp932_codec.h"
#include "text/text_encoding.h"

namespace morvi {
namespace {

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

std::size_t Cp932BytesOfCharacter(std::string_view utf8Character) {
  // Opened once a thread: callers ask character by character.
  thread_local const IconvHandle cd = OpenIconv("CP932", "UTF-8");
  if (!cd) return 1;
  char* src = const_cast<char*>(utf8Character.data());
  size_t srcLeft = utf8Character.size();
  char buffer[8];
  char* dst = buffer;
  size_t dstLeft = sizeof buffer;
  if (iconv(static_cast<iconv_t>(cd.get()), &src, &srcLeft, &dst, &dstLeft) ==
      static_cast<size_t>(-1))
    dst = buffer + 1;
  iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, nullptr, nullptr);
  return static_cast<std::size_t>(dst - buffer);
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

}  // namespace morvi
