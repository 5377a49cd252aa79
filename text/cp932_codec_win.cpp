#include <windows.h>

#include <optional>
#include <string>

#include "text/cp932_codec.h"
#include "text/text_encoding.h"

namespace morvi {
namespace {

constexpr UINT kCp932 = 932;

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// UTF-16 to UTF-8, for text known to be valid.
void AppendUtf8(std::string& out, const wchar_t* wide, int length) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(n));
  WideCharToMultiByte(CP_UTF8, 0, wide, length, out.data() + at, n, nullptr, nullptr);
}

// The UTF-16 form of valid UTF-8, or nullopt.
std::optional<std::wstring> Utf16Of(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), n);
  return wide;
}

// The CP932 bytes of UTF-16 text, or nullopt when a character has no CP932 form.
std::optional<std::string> Cp932Of(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0,
                                    nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data(), n, nullptr,
                      nullptr);
  return out;
}

}  // namespace

std::size_t Cp932BytesOfCharacter(std::string_view utf8Character) {
  const std::optional<std::wstring> wide = Utf16Of(utf8Character);
  if (!wide) return 1;
  const std::optional<std::string> cp932 = Cp932Of(*wide);
  return cp932 ? cp932->size() : 1;
}

std::string Cp932ToUtf8(std::string_view cp932, bool* lossless) {
  if (lossless) *lossless = true;
  std::string out;
  out.reserve(cp932.size() * 3 / 2 + 16);
  std::size_t i = 0;
  while (i < cp932.size()) {
    // Character by character, so that a byte that is not CP932 costs that byte alone.
    const std::size_t length =
        IsLeadByte(static_cast<unsigned char>(cp932[i])) && i + 1 < cp932.size() ? 2 : 1;
    wchar_t wide[2];
    const int n = MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, cp932.data() + i,
                                      static_cast<int>(length), wide, 2);
    if (n > 0) {
      AppendUtf8(out, wide, n);
      i += length;
    } else {
      if (lossless) *lossless = false;
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  const std::optional<std::wstring> wide = Utf16Of(utf8);
  if (!wide) return std::nullopt;
  return Cp932Of(*wide);
}

}  // namespace morvi
