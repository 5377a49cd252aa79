#include "app/app_paths.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <system_error>

#include "files/path_text.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace morvi {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDataName = "morvi.dat";
constexpr const char* kDefaultStyle = "basic.style";
constexpr const char* kSettingsName = "Morvi.ini";

bool IsFile(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

// An XDG base folder: the variable when it is an absolute path, else HOME + fallback.
fs::path XdgFolder(const std::map<std::string, std::string>& env, const char* variable,
                   const char* fallback) {
  const auto value = env.find(variable);
  if (value != env.end() && fs::path(value->second).is_absolute())
    return fs::path(value->second).lexically_normal();
  const auto home = env.find("HOME");
  if (home != env.end() && fs::path(home->second).is_absolute())
    return (fs::path(home->second) / fallback).lexically_normal();
  return {};
}

fs::path WithoutTrailingSeparator(fs::path folder) {
  while (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();
  return folder;
}

}  // namespace

std::string AddBackslash(std::string path) {
  if (path.empty() || path.back() != kPathSeparator) path.push_back(kPathSeparator);
  return path;
}

fs::path ExecutablePath() {
#ifdef _WIN32
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (size == 0) return {};
    if (size < exe.size()) return fs::path(exe.substr(0, size));
    exe.resize(exe.size() * 2);  // cut short: a long path
  }
#else
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
#endif
}

std::map<std::string, std::string> ProcessVariables() {
  std::map<std::string, std::string> vars;
#ifndef _WIN32
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string::npos && equals != 0)
      vars.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
#endif
  return vars;
}

fs::path ApplicationFolder() {
  const fs::path exe = ExecutablePath();
  std::error_code ec;
  if (exe.empty()) return fs::current_path(ec);
  return exe.parent_path();
}

fs::path AppLayout::SettingsPath() const {
  return settingsFolder.empty() ? fs::path() : settingsFolder / kSettingsName;
}

std::vector<fs::path> AppLayout::StyleFolders() const {
  std::vector<fs::path> folders;
  if (!userStyleFolder.empty()) folders.push_back(userStyleFolder);
  folders.push_back(dataFolder);
  return folders;
}

AppLayout LayoutBeside(const fs::path& folder) {
  AppLayout layout;
  layout.dataFolder = folder;
  layout.settingsFolder = folder;
  return layout;
}

AppLayout ResolveAppLayout(const fs::path& exeFolder,
                           const std::map<std::string, std::string>& env) {
  const fs::path folder = WithoutTrailingSeparator(exeFolder);
  // Data beside the executable (the build tree, an unpacked copy) keeps the original layout;
  // so does a folder without data and without an installation around it.
  if (IsFile(folder / kDataName) || IsFile(folder / kDefaultStyle) ||
      IsFile(folder / kSettingsName))
    return LayoutBeside(folder);
  const fs::path share = folder.parent_path() / "share" / "morvi";
  std::error_code ec;
  if (!fs::is_directory(share, ec)) return LayoutBeside(folder);

  AppLayout layout;
  layout.installed = true;
  layout.dataFolder = share.lexically_normal();
  if (const fs::path data = XdgFolder(env, "XDG_DATA_HOME", ".local/share"); !data.empty())
    layout.userStyleFolder = data / "morvi";
  if (const fs::path config = XdgFolder(env, "XDG_CONFIG_HOME", ".config"); !config.empty())
    layout.settingsFolder = config / "morvi";
  return layout;
}

fs::path FindStyleFile(const AppLayout& layout, const fs::path& name) {
  for (const fs::path& folder : layout.StyleFolders()) {
    const fs::path file = folder / name;
    if (IsFile(file)) return file;
  }
  return layout.dataFolder / name;
}

WriteResult PrepareSettingsFolder(const fs::path& settingsPath) {
  if (settingsPath.empty()) return {false, "no folder for the settings file (HOME is not set)"};
  const fs::path folder = fs::path(settingsPath).parent_path();
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return {};
  fs::create_directories(folder, ec);
  if (ec)
    return {false,
            PathText(folder) + ": " + ec.message(),
            FileWriteError::Failed,
            {PathText(folder), ec.value()}};
  return {};
}

}  // namespace morvi
