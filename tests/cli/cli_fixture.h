#pragma once
// An installed Morvi of our own for the morvi-cli tests: <root>/usr/bin/morvi-cli (a hard link
// to, or a copy of, the built program, so that it finds its data as an installed program
// does), <root>/usr/share/morvi with the shipped data and a small style, a home with its XDG
// folders and Documents, and a folder of fake tools that is the program's whole PATH.

#include <QColor>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/app_paths.h"
#include "app/drop_pipeline.h"
#include "output/desktop_linux.h"
#include "tests/support/test_support.h"

namespace morvi::test {

struct CliResult {
  int code = -1;  // also -1 when it could not start or did not end normally
  std::string out, err;
};

class InstalledCli {
 public:
  InstalledCli();

  std::filesystem::path root() const { return dir_.path(); }
  std::filesystem::path cli() const { return dir_ / "usr" / "bin" / "morvi-cli"; }
  std::filesystem::path share() const { return dir_ / "usr" / "share" / "morvi"; }
  std::filesystem::path home() const { return dir_ / "home"; }
  std::filesystem::path config() const { return home() / ".config"; }
  std::filesystem::path settings() const { return config() / "morvi" / "Morvi.ini"; }
  std::filesystem::path userStyles() const { return home() / ".local" / "share" / "morvi"; }
  std::filesystem::path wallpapers() const { return userStyles() / "wallpaper"; }
  std::filesystem::path documents() const { return home() / "Documents"; }
  std::filesystem::path pictures() const { return dir_ / "pictures"; }
  std::filesystem::path smallStyle() const { return share() / "small.style"; }
  std::filesystem::path fakeDir() const { return dir_ / "fake"; }

  // The variables of the installed program's environment, as ResolveAppLayout takes them.
  std::map<std::string, std::string> Vars() const;
  AppLayout Layout() const;

  // Runs the installed morvi-cli with `args`, the tree's environment and `env` on top
  // ("NAME=value" sets, "NAME" unsets).
  CliResult Run(const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}) const;

  // What the installed program sees of its desktop when run with `env` on top ("NAME=value"),
  // for a drop on the window that sets the wallpaper for real.
  DesktopEnvironment Desktop(const std::vector<std::string>& env) const;
  // Puts the real `tool` (from /usr/bin) on the program's PATH; false when it is not installed.
  bool AddReal(const std::string& tool) const;

  // Puts `tool` on the program's PATH: the fixture script `script` (under tests/) linked
  // under that name.
  void AddFake(const std::string& tool, const std::string& script) const;
  void SetFakeExit(const std::string& tool, int status) const;
  std::vector<std::vector<std::string>> Calls(const std::string& tool) const;

 private:
  TempDir dir_;
};

// A drop on the installed program's window, in this process: the tree's layout, today
// `today`, the Documents folder of the tree, desktop calls recorded. Returns the outcome.
struct WindowDrop {
  std::string picture;
  std::string style;  // full path
  bool wallpaper = false;
  std::int16_t pictureType = 0;
  std::string size = "240x200";
  bool fill = false;
  bool panelAuto = false;
  // The real desktop `env` names sets the wallpaper; otherwise the calls are only recorded.
  const DesktopEnvironment* desktop = nullptr;
};
DropOutcome DropOnTheWindow(const InstalledCli& tree, const WindowDrop& drop,
                            std::chrono::year_month_day today);

// Whether `text` holds `part`, and how many times (overlapping ones counted).
inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}
inline int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace morvi::test
