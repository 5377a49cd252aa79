#include "winui/drop_files.h"

#include "winui/win_text.h"

namespace morvi::win {

std::vector<std::string> DroppedFiles(HDROP drop) {
  std::vector<std::string> files;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // The length without its NUL; a name longer than MAX_PATH comes whole.
    std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
    if (!name.empty()) files.push_back(Utf8(name));
  }
  return files;
}

}  // namespace morvi::win
