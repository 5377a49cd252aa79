#pragma once
// The names of a drop (WM_DROPFILES), UTF-16 as the shell hands them, as UTF-8 full names.

#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include <string>
#include <vector>

namespace morvi::win {

// Every file name in `drop`, in its order. The drop stays the caller's to finish.
std::vector<std::string> DroppedFiles(HDROP drop);

}  // namespace morvi::win
