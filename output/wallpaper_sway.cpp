// sway and its wlroots kin that speak its IPC: "output NAME bg FILE fill" where the picture has
// the output's size, "center" elsewhere; or one picture per output.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>

#include "files/read_file.h"
#include "output/monitor_query.h"
#include "output/process_list.h"
#include "output/wallpaper_backends.h"
#include "output/wallpaper_quoting.h"

namespace morvi::wallpaper {
namespace {

// The pictures sway's configuration text sets as backgrounds: "output NAME bg FILE MODE" or,
// inside an "output NAME { ... }" block, "bg FILE MODE" ("background" is the long form); the
// file without its quotes, "~/" as `home`. A colour ("#rrggbb solid_color") is no picture.
std::vector<std::string> BackgroundPictures(const std::string& config, const std::string& home) {
  std::vector<std::string> pictures;
  std::istringstream lines(config);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> first;
    for (std::string word; first.size() < 4 && words >> word;) first.push_back(word);
    if (first.empty() || first[0].front() == '#') continue;
    auto isBg = [](const std::string& word) { return word == "bg" || word == "background"; };
    std::string picture;
    if (isBg(first[0]) && first.size() > 1) picture = first[1];
    if (first[0] == "output" && first.size() > 3 && isBg(first[2])) picture = first[3];
    if (picture.size() >= 2 && (picture.front() == '"' || picture.front() == '\'') &&
        picture.back() == picture.front())
      picture = picture.substr(1, picture.size() - 2);
    if (picture.empty() || picture.front() == '#') continue;
    if (picture.rfind("~/", 0) == 0) picture = home + picture.substr(1);
    pictures.push_back(picture);
  }
  return pictures;
}

// Pictures a login shows without the user having chosen them: sway's packaged default (what
// /etc/sway/config sets, which a user's copy of it keeps) and the packaged backgrounds.
bool IsPackagedBackground(const std::string& picture, const std::vector<std::string>& defaults) {
  return picture.rfind("/usr/share/backgrounds/", 0) == 0 ||
         std::find(defaults.begin(), defaults.end(), picture) != defaults.end();
}

class SwayBackend : public ToolBackend {
 public:
  using ToolBackend::ToolBackend;
  WallpaperDesktop Desktop() const override { return WallpaperDesktop::Sway; }

  // Where the picture has an output's very size it is shown "fill": at a fractional scale
  // swaybg draws into a buffer of the next whole scale, which the compositor shrinks, so
  // "center" would show it shrunk inside a frame. Other outputs show it centred.
  WallpaperResult Apply(const std::filesystem::path& file) const override {
    const auto swaymsg = Find("swaymsg");
    if (swaymsg.empty()) return Failed(NotInstalled({"swaymsg"}));
    if (!SwayPathArgument(file.string())) return Unspeakable(file);
    const std::optional<std::pair<int, int>> size = BmpSize(file);
    const ProcessRun list = Run(swaymsg, {"-t", "get_outputs", "-r"});
    const MonitorLayout outputs = list.Succeeded() ? ParseSwayOutputs(list.out) : MonitorLayout();
    std::vector<std::string> exact;
    for (const Monitor& output : outputs)
      if (size && output.width == size->first && output.height == size->second)
        exact.push_back(output.name);
    if (!outputs.empty() && exact.size() == outputs.size())
      return SetBackground(swaymsg, "*", file, "fill");
    if (WallpaperResult all = SetBackground(swaymsg, "*", file, "center"); !all.ok) return all;
    for (const std::string& name : exact)
      if (IsOutputName(name))
        if (WallpaperResult one = SetBackground(swaymsg, name, file, "fill"); !one.ok) return one;
    return Ok();
  }

  // The primary's picture on every output first, so that an output not named below shows it;
  // then each monitor's on its output, found by name or else by its place in sway's list.
  WallpaperResult ApplyPerMonitor(const std::vector<MonitorFile>& files) const override {
    const auto swaymsg = Find("swaymsg");
    if (swaymsg.empty()) return Failed(NotInstalled({"swaymsg"}));
    const ProcessRun list = Run(swaymsg, {"-t", "get_outputs", "-r"});
    if (!list.Succeeded()) return Failed(DescribeFailure("swaymsg -t get_outputs", list));
    const MonitorLayout outputs = ParseSwayOutputs(list.out);
    if (WallpaperResult all = SetBackground(swaymsg, "*", files.front().file, "center"); !all.ok)
      return all;
    for (const MonitorFile& picture : files) {
      std::optional<std::size_t> found;
      for (std::size_t i = 0; i < outputs.size(); ++i)
        if (!picture.monitor.name.empty() && outputs[i].name == picture.monitor.name) found = i;
      if (!found) found = FindMonitor(outputs, picture.monitor);
      if (!found || !IsOutputName(outputs[*found].name)) continue;
      const Monitor& output = outputs[*found];
      const bool exact =
          output.width == picture.monitor.width && output.height == picture.monitor.height;
      if (WallpaperResult one =
              SetBackground(swaymsg, output.name, picture.file, exact ? "fill" : "center");
          !one.ok)
        return one;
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

  static WallpaperResult Unspeakable(const std::filesystem::path& file) {
    return Failed(WallpaperProblem::PathUnfit, file.string(),
                  "the wallpaper path has characters sway cannot take: " + file.string());
  }

  // The width and height a BMP file's header gives; nullopt for anything else.
  static std::optional<std::pair<int, int>> BmpSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[26] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[0] != 'B' ||
        header[1] != 'M')
      return std::nullopt;
    auto int32At = [&](int at) {
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(header[at]) |
                                       static_cast<std::uint32_t>(header[at + 1]) << 8 |
                                       static_cast<std::uint32_t>(header[at + 2]) << 16 |
                                       static_cast<std::uint32_t>(header[at + 3]) << 24);
    };
    const std::int32_t width = int32At(18), height = int32At(22);
    if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
    return std::make_pair(static_cast<int>(width), static_cast<int>(height < 0 ? -height : height));
  }

  WallpaperResult SetBackground(const std::filesystem::path& swaymsg, const std::string& output,
                                const std::filesystem::path& file, const char* mode) const {
    const auto argument = SwayPathArgument(file.string());
    if (!argument) return Unspeakable(file);
    // "--" ends swaymsg's options; the command words follow as sway joins them.
    const ProcessRun run = Run(swaymsg, {"--", "output", output, "bg", *argument, mode});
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
    if (env().Get("SWAYSOCK").empty()) return WallpaperOwner::Unknown;
    return OwnerOfPictures(ShownPictures(), copies, shown);
  }

  std::vector<std::string> ShownPictures() const {
    std::vector<std::string> pictures;
    const std::string socket = env().Get("SWAYSOCK");
    if (socket.empty()) return pictures;
    for (const ProcessEntry& swaybg : ProcessesNamed("swaybg")) {
      if (!swaybg.Has("SWAYSOCK=" + socket)) continue;
      for (std::size_t i = 0; i + 1 < swaybg.args.size(); ++i)
        if (swaybg.args[i] == "-i") pictures.push_back(swaybg.args[i + 1]);
    }
    return pictures;
  }

  // sway shows at login only what its configuration says: a picture of the user's own in it
  // is kept across sessions. Without one, or with only the packaged default (a copy of
  // /etc/sway/config keeps its line), or while this session shows a packaged picture, nothing
  // keeps a wallpaper: what a new session shows came with the login.
  bool KeptAcrossSessions() const override {
    const auto swaymsg = Find("swaymsg");
    if (swaymsg.empty()) return false;
    const ProcessRun run = Run(swaymsg, {"-t", "get_config"});
    if (!run.Succeeded()) return false;
    const QJsonDocument reply = QJsonDocument::fromJson(QByteArray::fromStdString(run.out));
    const std::string home = env().Get("HOME");
    const std::vector<std::string> configured =
        BackgroundPictures(reply.object().value("config").toString().toStdString(), home);
    const std::vector<std::string> defaults =
        BackgroundPictures(ReadWholeFile("/etc/sway/config"), home);
    const bool own = std::any_of(configured.begin(), configured.end(), [&](const std::string& p) {
      return !IsPackagedBackground(p, defaults);
    });
    if (!own) return false;
    const std::vector<std::string> shown = ShownPictures();
    return std::none_of(shown.begin(), shown.end(),
                        [&](const std::string& p) { return IsPackagedBackground(p, defaults); });
  }

  std::string Session() const override { return env().Get("SWAYSOCK"); }
};

}  // namespace

std::unique_ptr<WallpaperBackend> MakeSwayBackend(const DesktopEnvironment& env) {
  return std::make_unique<SwayBackend>(env);
}

}  // namespace morvi::wallpaper
