#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "output/image_output.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The home folder as the XDG rules use it: $HOME, else the root.
fs::path Home() {
  const std::string home = Variable("HOME");
  return home.empty() ? fs::path("/") : fs::path(home);
}

// $XDG_CONFIG_HOME when it is absolute, else ~/.config.
fs::path ConfigFolder() {
  const fs::path config = Variable("XDG_CONFIG_HOME");
  return config.is_absolute() ? config : Home() / ".config";
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs (xdg-user-dirs' shell fragment: the last line that
// sets it counts; "$HOME" at its start is the home folder; other values must be absolute).
std::optional<fs::path> UserDirsDocuments() {
  std::ifstream dirs(ConfigFolder() / "user-dirs.dirs");
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
  std::optional<fs::path> found;
  for (std::string line; std::getline(dirs, line);) {
    if (line.rfind(kKey, 0) != 0) continue;
    std::string value = line.substr(kKey.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) {
      found = fs::path(Home().string() + value.substr(5));
    } else if (fs::path(value).is_absolute()) {
      found = fs::path(value);
    }
  }
  return found;
}

}  // namespace

std::filesystem::path GetSpecialFolderPath(std::int32_t csidl) {
  if (csidl != kCsidlPersonal) return {};
  // Localised by xdg-user-dirs (e.g. ~/ドキュメント), else ~/Documents.
  fs::path folder = UserDirsDocuments().value_or(Home() / "Documents").lexically_normal();
  if (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) return {};
  return folder;
}

}  // namespace morvi
