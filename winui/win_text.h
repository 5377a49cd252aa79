#pragma once
// UTF-8 inside, UTF-16 at every Win32 call.

#include <windows.h>

#include <string>
#include <string_view>

namespace morvi::win {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// A window's text as UTF-8, and set from UTF-8 (a child's place drawn afresh under it).
std::string WindowText(HWND window);
void SetWindowText(HWND window, std::string_view utf8);

}  // namespace morvi::win
