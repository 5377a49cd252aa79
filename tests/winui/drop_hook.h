#pragma once
// What window_shots hands drop_hook.dll inside morvi.exe: one file dropped at a point.

#include <windows.h>

namespace morvi::test {

inline constexpr const wchar_t* kDropMessage = L"MorviTestDrop";
inline constexpr const wchar_t* kDropMapping = L"Local\\MorviTestDrop";

struct SharedDrop {
  POINT at;               // in the window's client area
  wchar_t file[32768];    // the full name, NUL-terminated
  volatile bool handled;  // set by the hook once it has seen the drop
  volatile bool posted;   // and whether WM_DROPFILES went out
};

}  // namespace morvi::test
