#pragma once
// A real sway on the headless backend, for the wallpaper tests. Run as root (the test machine,
// CI), it runs as the unprivileged user "nobody" through setpriv, as a desktop would; the
// files it must open are then made readable for that user.

#include <sys/types.h>

#include <QProcess>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace morvi::test {

class HeadlessSway {
 public:
  // Starts sway with an empty configuration (plus `configLines`), its runtime folder and
  // working folder under `folder`. running() false with error() when it cannot run here.
  explicit HeadlessSway(const std::filesystem::path& folder, const std::string& configLines = "");
  ~HeadlessSway();
  HeadlessSway(const HeadlessSway&) = delete;
  HeadlessSway& operator=(const HeadlessSway&) = delete;

  bool running() const { return !socket_.empty(); }
  const std::string& error() const { return error_; }
  const std::filesystem::path& socket() const { return socket_; }  // SWAYSOCK
  // WAYLAND_DISPLAY and XDG_RUNTIME_DIR for a client of this sway (grim).
  std::map<std::string, std::string> WaylandVars() const;
  // Where sway runs: a program started by expanding a path would leave its files here.
  const std::filesystem::path& workingFolder() const { return cwd_; }

  // The pictures ("-i", one per output rule) of the swaybg that sway runs now, waiting up to
  // `waitMs` until there are some and, when `expected` is given, all of them are it.
  std::vector<std::string> Backgrounds(const std::string& expected = "", int waitMs = 3000) const;

  // The picture swaybg shows on each output ("-o NAME ... -i FILE"), waiting up to `waitMs`
  // until it equals `expected` (when given).
  std::map<std::string, std::string> BackgroundsByOutput(
      const std::map<std::string, std::string>& expected = {}, int waitMs = 3000) const;

  // Makes `path` and every folder above it readable (and the folders passable) for sway's user.
  void Share(const std::filesystem::path& path) const;

 private:
  struct Swaybg {
    long pid;
    std::vector<std::string> pictures;
    std::map<std::string, std::string> byOutput;
  };
  std::vector<Swaybg> Swaybgs() const;

  QProcess sway_;
  std::filesystem::path socket_;
  std::filesystem::path runtime_;
  std::filesystem::path cwd_;
  std::string error_;
  bool dropped_ = false;  // runs as "nobody"
};

}  // namespace morvi::test
