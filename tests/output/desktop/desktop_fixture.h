#pragma once
// A desktop of our own for the wallpaper tests: a temporary home with its XDG folders, a data
// folder whose path needs quoting everywhere, a folder of fake tools and a small BMP.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "output/desktop_linux.h"
#include "tests/support/test_support.h"

class QProcess;

namespace morvi::test {

// A folder name with what breaks naive quoting: blanks, both quotes, a leading '-', shell
// expansions, sway's command separators, glob characters, a backslash and Japanese.
inline constexpr const char* kAwkwardName = "-壁紙 it's \"q\" $HOME $(echo x) `id` ;a,b*[c] \\e";

// A name whose bytes are not UTF-8 (Latin-1 and Shift_JIS leftovers, a lone continuation
// byte): no text conversion may touch it on its way to a tool.
inline constexpr const char* kNonUtf8Name = "caf\xe9 \x95\xc7\x8e\x86 \x80\xff";

class FakeDesktop {
 public:
  // The data folder lies in `awkward` under the home, which is the folder `homeName`.
  explicit FakeDesktop(const std::string& awkward = kAwkwardName,
                       const std::string& homeName = "home");

  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path home() const { return dir_ / homeName_; }
  std::filesystem::path fakeBin() const { return dir_ / "bin"; }
  std::filesystem::path fakeDir() const { return dir_ / "fake"; }
  std::filesystem::path dataFolder() const { return dataFolder_; }
  std::filesystem::path wallpaperFolder() const { return dataFolder_ / "wallpaper"; }
  std::filesystem::path picture() const { return picture_; }  // a 4x3 BMP

  // HOME, XDG_* into the temporary home; PATH = the fake tools' folder (then `extraPath`);
  // MORVI_DESKTOP = `desktop` unless empty; DBUS_SESSION_BUS_ADDRESS disabled.
  DesktopEnvironment Env(const std::string& desktop, const std::string& extraPath = "") const;

  // Puts a fake `tool` on the fake PATH; the reply files steer what it does.
  void AddFake(const std::string& tool) const;
  void SetExit(const std::string& tool, int status) const;
  void SetStderr(const std::string& tool, const std::string& text) const;
  void SetStdout(const std::string& tool, const std::string& text) const;
  void SetHang(const std::string& tool) const;
  // Every recorded call of `tool`, each as its argument list.
  std::vector<std::vector<std::string>> Calls(const std::string& tool) const;

  // The copies in the wallpaper folder, of every desktop.
  std::vector<std::filesystem::path> Copies() const;

 private:
  TempDir dir_;
  std::string homeName_;
  std::filesystem::path dataFolder_;
  std::filesystem::path picture_;
};

// `env` with the home, XDG folders and data folder of `desk`; its services stay as they are.
DesktopEnvironment WithHomeOf(DesktopEnvironment env, const FakeDesktop& desk);

// The text of a GVariant string literal as gsettings prints or parses it ('...' or "...",
// backslash escapes); empty when `literal` is not one.
std::string UnquoteGVariant(std::string literal);

// What sway's command parser (the one swaymsg's commands go through) makes of one argument of
// "output * bg ARG center" before it opens the file: its command and word splitting, quote
// stripping, then glibc's wordexp (with command substitution refused instead of run). Empty
// when sway would split the argument or wordexp refuse it. The real sway test checks the same
// names against sway itself.
std::string SwayParsedPath(const std::string& argument);

// A D-Bus session bus of our own, with a configuration file of its own: it starts only the
// `services` named (their .service files copied from the system's folder into its own), so a
// portal or desktop the machine has installed can neither take a name a test serves nor answer
// where a test expects no one. Services it starts inherit `vars`: with the temporary HOME and
// XDG folders in them, they write nothing into the real home. The daemon is given `vars` as
// their bytes (posix_spawn), so that a home whose name is not UTF-8 reaches its services as is.
class PrivateSessionBus {
 public:
  explicit PrivateSessionBus(const std::map<std::string, std::string>& vars,
                             const std::vector<std::string>& services = {});
  ~PrivateSessionBus();  // ends the services it started, then itself
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
  bool running() const { return !address_.empty(); }
  const std::string& address() const { return address_; }
  std::string error() const { return error_; }
  // Ends the service that owns `name` and waits until it is gone and the bus knows it, so that
  // it writes its files before the temporary home is removed, and the next call starts it anew.
  void StopService(const std::string& name);

 private:
  bool Configure(const std::vector<std::string>& services);

  bool Start(const std::filesystem::path& program);
  std::string ReadAddress();

  TempDir dir_;  // the configuration and the service folder
  pid_t daemon_ = -1;
  int output_ = -1;  // the daemon's standard output, where it prints its address
  std::map<std::string, std::string> vars_;
  std::string address_;
  std::string error_;
};

// Ends `process` if it runs: asked to (SIGTERM), then killed once `patienceMs` has passed.
void EndProcess(QProcess& process, int patienceMs = 10000);

// Writes a 4x3 BMP whose pixels depend on `seed`.
void WriteSmallBmp(const std::filesystem::path& file, int seed = 0);

}  // namespace morvi::test
