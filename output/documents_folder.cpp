#include <QDir>
#include <QStandardPaths>

#include "output/image_output.h"
#include "paths/qt_path.h"

namespace morvi {

std::string GetSpecialFolderPath(std::int32_t csidl) {
  if (csidl != kCsidlPersonal) return {};
  // XDG_DOCUMENTS_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (localised, e.g. ~/ドキュメント),
  // else ~/Documents.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
  return ToPath(QDir::cleanPath(folder)).string();
}

}  // namespace morvi
