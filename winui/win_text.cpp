/*
 * Converts between UTF-8 and UTF-16 and reads and sets window texts through those conversions.
 * Each conversion calls Windows twice, first for the length and then for the text.
 */
#include "winui/win_text.h"

namespace morvi::win {

std::wstring Wide(std::string_view utf8) {
  // Windows treats a length of zero as an error, so empty text returns early.
  if (utf8.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

std::string WindowText(HWND window) {
  // The extra unit holds the terminating null, which the returned count leaves out.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Utf8(text);
}

void SetWindowText(HWND window, std::string_view utf8) {
  SetWindowTextW(window, Wide(utf8).c_str());
  // A transparent label leaves its old text behind unless what lies below it is drawn again
  // first: its parent's background there, then every control over it.
  HWND parent = GetParent(window);
  // A top-level window has no parent to redraw. For a child, the screen rectangle is converted to
  // the parent's coordinates, which RedrawWindow expects.
  if (!parent) return;
  RECT area{};
  GetWindowRect(window, &area);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
  RedrawWindow(parent, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace morvi::win
