#include "winui/program_folder.h"

#include <windows.h>

namespace morvi::win {

std::filesystem::path ProgramFolder() {
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (length < exe.size()) {
      exe.resize(length);
      break;
    }
    exe.resize(exe.size() * 2);  // a long path: try again with more room
  }
  return std::filesystem::path(exe).parent_path();
}

}  // namespace morvi::win
