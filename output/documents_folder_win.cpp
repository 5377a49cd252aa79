#include "output/image_output.h"
#include "windows/desktop_win.h"

namespace morvi {

std::filesystem::path GetSpecialFolderPath(std::int32_t csidl) {
  if (csidl != kCsidlPersonal) return {};
  return WindowsDocumentsFolder();  // the known folder, made if missing
}

}  // namespace morvi
