#pragma once
// Where the program's files lie. Run from the build tree, or from any folder that holds its
// data files ("morvi.dat", "basic.style" or "Morvi.ini"), everything lies beside the
// executable, as in the original. Installed (the
// executable in <prefix>/bin with no data beside it, and <prefix>/share/morvi present), the
// shipped data is read from share/morvi, the user's own style files from $XDG_DATA_HOME/morvi
// and "Morvi.ini" is kept in $XDG_CONFIG_HOME/morvi, since the program's folder is not
// writable there.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/atomic_file.h"

namespace morvi {

// The platform's folder separator ('/' here, '\\' on Windows).
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// `path` with exactly one separator at its end: unchanged when its last character is one,
// otherwise one is appended (the empty text gives a lone separator).
std::string AddBackslash(std::string path);

// The folder that holds the running executable, without a trailing separator
// (except for the root folder).
std::filesystem::path ApplicationFolder();
// The running executable's full path (symbolic links followed); empty when unknown.
std::filesystem::path ExecutablePath();

// This process's environment variables (empty on Windows, where nothing is read from them).
std::map<std::string, std::string> ProcessVariables();

// Folders without a trailing separator.
struct AppLayout {
  bool installed = false;
  std::filesystem::path dataFolder;       // "morvi.dat" and the shipped "*.style"
  std::filesystem::path userStyleFolder;  // installed: the user's own "*.style" (may not exist)
  std::filesystem::path settingsFolder;   // holds "Morvi.ini"; empty: no folder to keep it in
  // settingsFolder / "Morvi.ini"; empty when settingsFolder is.
  std::filesystem::path SettingsPath() const;
  // Where style files are looked up, the user's folder first: its file of a name hides the
  // shipped file of the same name.
  std::vector<std::filesystem::path> StyleFolders() const;
};

// Everything in `folder`: the original's layout.
AppLayout LayoutBeside(const std::filesystem::path& folder);

// The layout for an executable in `exeFolder`. `env` gives XDG_DATA_HOME, XDG_CONFIG_HOME and
// HOME (XDG values that are not absolute paths are ignored, as the XDG rules say). Looks at
// the file system only to see which data files and folders exist; creates nothing.
AppLayout ResolveAppLayout(const std::filesystem::path& exeFolder,
                           const std::map<std::string, std::string>& env);

// The full path of style file `name`: in the first of layout.StyleFolders() that has it, else
// in the data folder (where it is then missing).
std::filesystem::path FindStyleFile(const AppLayout& layout, const std::filesystem::path& name);

// Creates the folder of the settings file when it is missing (installed, the first save).
WriteResult PrepareSettingsFolder(const std::filesystem::path& settingsPath);

}  // namespace morvi
