// LXQt (pcmanfm-qt) and LXDE (pcmanfm): the desktop's file manager draws the wallpaper.

#include <unistd.h>

#include <QSettings>
#include <QString>
#include <chrono>
#include <optional>
#include <sstream>
#include <thread>

#include "files/atomic_file.h"
#include "files/read_file.h"
#include "output/process_list.h"
#include "output/wallpaper_backends.h"

namespace morvi::wallpaper {
namespace {

// The "wallpaper" key of group "[*]" in one of pcmanfm's desktop-items-N.conf files, which
// pcmanfm writes as the path's bytes, without escapes.
std::optional<std::string> LxdeWallpaper(const std::filesystem::path& file) {
  std::istringstream lines(ReadWholeFile(file));
  bool inGroup = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inGroup = line == "[*]";
      continue;
    }
    if (inGroup && line.rfind("wallpaper=", 0) == 0) return line.substr(10);
  }
  return std::nullopt;
}

// `settings` (pcmanfm-qt's settings.conf) with "WallpaperMode" of group "[Desktop]" set to
// `mode`, every other line as it was; the text itself when it holds that already.
std::string WithLxqtMode(const std::string& settings, const std::string& mode) {
  std::istringstream lines(settings);
  std::string result;
  bool inGroup = false, done = false;
  for (std::string line; std::getline(lines, line);) {
    const std::string bare =
        !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
    if (!bare.empty() && bare.front() == '[') {
      if (inGroup && !done) result += "WallpaperMode=" + mode + "\n";
      done = done || inGroup;
      inGroup = bare == "[Desktop]";
    } else if (inGroup && !done && bare.rfind("WallpaperMode=", 0) == 0) {
      line = "WallpaperMode=" + mode + (bare.size() < line.size() ? "\r" : "");
      done = true;
    }
    result += line + "\n";
  }
  if (!done) result += std::string(inGroup ? "" : "[Desktop]\n") + "WallpaperMode=" + mode + "\n";
  return result;
}

// Both take the request to their running desktop instance. Without one, they become an
// instance themselves and never return (pcmanfm ignoring SIGTERM), so the desktop is looked
// for first; and since they exit 0 whether or not a desktop took the picture, what counts is
// the desktop's saved settings afterwards.
class PcmanfmBackend : public ToolBackend {
 public:
  PcmanfmBackend(const DesktopEnvironment& env, WallpaperDesktop desktop, std::string tool)
      : ToolBackend(env), desktop_(desktop), tool_(std::move(tool)) {}
  WallpaperDesktop Desktop() const override { return desktop_; }
  // pcmanfm-qt reads its command line as text; pcmanfm saves the bytes but, unable to show
  // them, goes back to a plain colour a moment later.
  bool NeedsUtf8Names() const override { return true; }

  WallpaperResult Apply(const std::filesystem::path& file) const override {
    const auto program = Find(tool_);
    if (program.empty()) return Failed(NotInstalled({tool_}));
    const std::optional<std::string> profile = RunningDesktopProfile();
    if (!profile)
      return Failed(
          WallpaperProblem::NoDesktopRunning, tool_,
          "no " + tool_ + " desktop is running (" + tool_ + " --desktop) to take the wallpaper");
    // "--option=value" keeps the path one argument that no option parser can mistake.
    const ProcessRun run =
        Run(program, {"--set-wallpaper=" + file.string(), "--wallpaper-mode=center"});
    if (run.timedOut)
      return Failed(WallpaperProblem::NoDesktopRunning, tool_,
                    tool_ + " did not answer in time and was stopped; is the desktop running?");
    if (!run.Succeeded()) return Failed(DescribeFailure(tool_, run));
    // The desktop saves its settings once it has the picture; give it a moment.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
      for (const std::string& picture : Pictures(*profile))
        if (picture == file.string()) return SaveCentred(*profile);
      if (std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Failed(
        WallpaperProblem::NotKept, tool_,
        tool_ + " finished, but its desktop (profile " + *profile + ") did not take the picture");
  }

  WallpaperOwner Owner(const std::filesystem::path& copies, std::string* shown) const override {
    const std::vector<std::string> pictures = Pictures(RunningDesktopProfile().value_or("default"));
    if (pictures.empty()) return WallpaperOwner::Unknown;
    return OwnerOfPictures(pictures, copies, shown);
  }

 private:
  // pcmanfm-qt shows the picture centred but saves its mode as "none", so that the next login
  // starts black: the saved mode is set here and read back. pcmanfm saves what it was given.
  WallpaperResult SaveCentred(const std::string& profile) const {
    if (desktop_ != WallpaperDesktop::Lxqt) return Ok();
    const std::filesystem::path file = ConfigHome() / "pcmanfm-qt" / profile / "settings.conf";
    const std::string settings = ReadWholeFile(file);
    const std::string centred = WithLxqtMode(settings, "center");
    if (centred != settings)
      if (const WriteResult written = WriteFileAtomically(file, centred); !written.ok) {
        WallpaperResult failed =
            Failed(WallpaperProblem::SettingsFailed, file.string(),
                   "cannot save the centred mode in " + file.string() + ": " + written.reason);
        failed.copy = written;
        return failed;
      }
    if (SavedLxqtMode(profile) != "center")
      return Failed(WallpaperProblem::NotKept, "pcmanfm-qt",
                    "pcmanfm-qt's settings did not keep the centred mode: " + file.string());
    return Ok();
  }

  std::string SavedLxqtMode(const std::string& profile) const {
    const std::filesystem::path file = ConfigHome() / "pcmanfm-qt" / profile / "settings.conf";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    const QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
    return settings.value("Desktop/WallpaperMode").toString().toStdString();
  }

  std::filesystem::path ConfigHome() const {
    const std::filesystem::path xdg = env().Get("XDG_CONFIG_HOME");
    if (xdg.is_absolute()) return xdg;
    const std::filesystem::path home = env().Get("HOME");
    return home.is_absolute() ? home / ".config" : std::filesystem::path();
  }

  // The pictures the desktop of `profile` has saved (one per monitor for pcmanfm).
  std::vector<std::string> Pictures(const std::string& profile) const {
    std::vector<std::string> pictures;
    const std::filesystem::path config = ConfigHome();
    if (config.empty()) return pictures;
    if (desktop_ == WallpaperDesktop::Lxqt) {
      const std::filesystem::path file = config / "pcmanfm-qt" / profile / "settings.conf";
      std::error_code ec;
      if (!std::filesystem::is_regular_file(file, ec)) return pictures;
      const QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
      const QString picture = settings.value("Desktop/Wallpaper").toString();
      if (!picture.isEmpty()) pictures.push_back(picture.toStdString());
      return pictures;
    }
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(config / "pcmanfm" / profile, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("desktop-items-", 0) != 0) continue;
      if (auto picture = LxdeWallpaper(entry.path()); picture && !picture->empty())
        pictures.push_back(*picture);
    }
    return pictures;
  }

  // The profile of this session's running "<tool> --desktop", if one runs: this user's, and
  // reached the way the tool reaches it (pcmanfm-qt over the session bus, pcmanfm on the
  // display).
  std::optional<std::string> RunningDesktopProfile() const {
    const char* via = desktop_ == WallpaperDesktop::Lxqt ? "DBUS_SESSION_BUS_ADDRESS" : "DISPLAY";
    const std::string session = std::string(via) + "=" + env().Get(via);
    for (const ProcessEntry& process : ProcessesNamed(tool_)) {
      if (process.uid != ::getuid() || !process.Has(session)) continue;
      const std::vector<std::string>& args = process.args;
      bool desktop = false;
      std::string profile = "default";
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--desktop" || args[i] == "-d") desktop = true;
        if (args[i].rfind("--profile=", 0) == 0) profile = args[i].substr(10);
        if ((args[i] == "--profile" || args[i] == "-p") && i + 1 < args.size())
          profile = args[i + 1];
      }
      if (desktop) return profile;
    }
    return std::nullopt;
  }

  WallpaperDesktop desktop_;
  std::string tool_;
};

}  // namespace

std::unique_ptr<WallpaperBackend> MakeLxqtBackend(const DesktopEnvironment& env) {
  return std::make_unique<PcmanfmBackend>(env, WallpaperDesktop::Lxqt, "pcmanfm-qt");
}

std::unique_ptr<WallpaperBackend> MakeLxdeBackend(const DesktopEnvironment& env) {
  return std::make_unique<PcmanfmBackend>(env, WallpaperDesktop::Lxde, "pcmanfm");
}

}  // namespace morvi::wallpaper
