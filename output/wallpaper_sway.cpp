// sway and its wlroots kin that speak its IPC: "output * bg FILE center", or one picture per
// output.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>

#include "files/read_file.h"
#include "output/monitor_query.h"
#include "output/process_list.h"
#include "output/wallpaper_backends.h"
#include "output/wallpaper_quoting.h"

namespace morvi::wallpaper {
namespace {

// Whether sway's configuration text sets a background: "output NAME bg ..." or, inside an
// "output NAME { ... }" block, a "bg ..." line ("background" is the long form).
bool SetsBackground(const std::string& config) {
  std::istringstream lines(config);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> first;
    for (std::string word; first.size() < 3 && words >> word;) first.push_back(word);
    if (first.empty() || first[0].front() == '#') continue;
    auto isBg = [](const std::string& word) { return word == "bg" || word == "background"; };
    if (isBg(first[0]) || (first[0] == "output" && first.size() == 3 && isBg(first[2])))
      return true;
  }
  return false;
}

class SwayBackend : public ToolBackend {
 public:
  using ToolBackend::ToolBackend;
  WallpaperDesktop Desktop() const override { return WallpaperDesktop::Sway; }

  WallpaperResult Apply(const std::filesystem::path& file) const override {
    const auto swaymsg = Find("swaymsg");
    if (swaymsg.empty()) return Failed("swaymsg is not installed");
    return SetBackground(swaymsg, "*", file);
  }

  // The primary's picture on every output first, so that an output not named below shows it;
  // then each monitor's on its output, found by name or else by its place in sway's list.
  WallpaperResult ApplyPerMonitor(const std::vector<MonitorFile>& files) const override {
    const auto swaymsg = Find("swaymsg");
    if (swaymsg.empty()) return Failed("swaymsg is not installed");
    const ProcessRun list = Run(swaymsg, {"-t", "get_outputs", "-r"});
    if (!list.Succeeded()) return Failed(DescribeFailure("swaymsg -t get_outputs", list));
    const MonitorLayout outputs = ParseSwayOutputs(list.out);
    if (WallpaperResult all = SetBackground(swaymsg, "*", files.front().file); !all.ok) return all;
    for (const MonitorFile& picture : files) {
      std::string name;
      for (const Monitor& output : outputs)
        if (!picture.monitor.name.empty() && output.name == picture.monitor.name)
          name = output.name;
      if (name.empty())
        if (const auto found = FindMonitor(outputs, picture.monitor)) name = outputs[*found].name;
      if (!IsOutputName(name)) continue;
      if (WallpaperResult one = SetBackground(swaymsg, name, picture.file); !one.ok) return one;
    }
    return Ok();
  }

 private:
  // Output names are connector names (HDMI-A-1, HEADLESS-2); anything else is not one.
  static bool IsOutputName(const std::string& name) {
    return !name.empty() && name.find_first_not_of(
                                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstu"
                                "vwxyz0123456789-_.") == std::string::npos;
  }

  WallpaperResult SetBackground(const std::filesystem::path& swaymsg, const std::string& output,
                                const std::filesystem::path& file) const {
    const auto argument = SwayPathArgument(file.string());
    if (!argument)
      return Failed("the wallpaper path has characters sway cannot take: " + file.string());
    // "--" ends swaymsg's options; the command words follow as sway joins them.
    const ProcessRun run = Run(swaymsg, {"--", "output", output, "bg", *argument, "center"});
    if (!run.Succeeded()) {
      // swaymsg prints sway's error ("Error: ...") on stderr, or the JSON reply on stdout.
      ProcessRun shown = run;
      if (shown.err.empty()) shown.err = shown.out;
      return Failed(DescribeFailure("swaymsg", shown));
    }
    return Ok();
  }

  // sway starts one swaybg for the backgrounds of all outputs, through a double fork; it is
  // this session's by the SWAYSOCK it inherits. Its "-i" arguments are what is shown.
  WallpaperOwner Owner(const std::filesystem::path& copies, std::string* shown) const override {
    const std::string socket = env().Get("SWAYSOCK");
    if (socket.empty()) return WallpaperOwner::Unknown;
    std::vector<std::string> pictures;
    for (const ProcessEntry& swaybg : ProcessesNamed("swaybg")) {
      if (!swaybg.Has("SWAYSOCK=" + socket)) continue;
      for (std::size_t i = 0; i + 1 < swaybg.args.size(); ++i)
        if (swaybg.args[i] == "-i") pictures.push_back(swaybg.args[i + 1]);
    }
    return OwnerOfPictures(pictures, copies, shown);
  }

  // sway shows at login only what its configuration says: a "bg" line of the user's own keeps
  // that picture; without one (or with only the packaged default) nothing keeps Morvi's.
  bool KeptAcrossSessions() const override {
    const auto swaymsg = Find("swaymsg");
    if (swaymsg.empty()) return false;
    const ProcessRun run = Run(swaymsg, {"-t", "get_config"});
    if (!run.Succeeded()) return false;
    const QJsonDocument reply = QJsonDocument::fromJson(QByteArray::fromStdString(run.out));
    const std::string config = reply.object().value("config").toString().toStdString();
    if (config == ReadWholeFile("/etc/sway/config")) return false;
    return SetsBackground(config);
  }

  std::string Session() const override { return env().Get("SWAYSOCK"); }
};

}  // namespace

std::unique_ptr<WallpaperBackend> MakeSwayBackend(const DesktopEnvironment& env) {
  return std::make_unique<SwayBackend>(env);
}

}  // namespace morvi::wallpaper
