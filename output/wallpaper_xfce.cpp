// XFCE: xfdesktop's properties in the xfce4-desktop channel of xfconf.

#include <regex>
#include <set>
#include <sstream>

#include "output/wallpaper_backends.h"

namespace morvi::wallpaper {
namespace {

constexpr const char* kChannel = "xfce4-desktop";
// xfdesktop's image-style: 0 none, 1 centred, 2 tiled, 3 stretched, 4 scaled, 5 zoomed.
constexpr const char* kCentred = "1";

class XfceBackend : public ToolBackend {
 public:
  using ToolBackend::ToolBackend;
  WallpaperDesktop Desktop() const override { return WallpaperDesktop::Xfce; }
  bool NeedsUtf8Names() const override { return true; }

  WallpaperOwner Owner(const std::filesystem::path& copies, std::string* shown) const override {
    const auto query = Find("xfconf-query");
    if (query.empty()) return WallpaperOwner::Unknown;
    const ProcessRun list = Run(query, {"-c", kChannel, "-l"});
    if (!list.Succeeded()) return WallpaperOwner::Unknown;
    std::vector<std::string> pictures;
    for (const std::string& property : PictureProperties(list.out)) {
      const ProcessRun get = Run(query, {"-c", kChannel, "-p", property});
      // A monitor or workspace not configured yet shows what the first one does.
      if (!get.Succeeded()) continue;
      std::string value = get.out;
      while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
      if (!value.empty()) pictures.push_back(value);
    }
    return OwnerOfPictures(pictures, copies, shown);
  }

  WallpaperResult Apply(const std::filesystem::path& file) const override {
    const auto query = Find("xfconf-query");
    if (query.empty()) return Failed(NotInstalled({"xfconf-query"}));

    const ProcessRun list = Run(query, {"-c", kChannel, "-l"});
    if (!list.Succeeded()) return Failed(DescribeFailure("xfconf-query -l", list));
    for (const std::string& picture : PictureProperties(list.out))
      if (WallpaperResult set = SetCentred(query, picture, file); !set.ok) return set;
    return Ok();
  }

  // xfdesktop keeps a picture per monitor, named after its output (monitorHDMI-1; before
  // 4.12 by number, monitor0): each monitor gets its own on each of its workspaces, every
  // other monitor the listing holds gets the primary's, so none keeps showing an old picture.
  WallpaperResult ApplyPerMonitor(const std::vector<MonitorFile>& files) const override {
    if (files.size() == 1) return Apply(files.front().file);
    const auto query = Find("xfconf-query");
    if (query.empty()) return Failed(NotInstalled({"xfconf-query"}));

    const ProcessRun list = Run(query, {"-c", kChannel, "-l"});
    if (!list.Succeeded()) return Failed(DescribeFailure("xfconf-query -l", list));
    const std::set<std::string> pictures = PictureProperties(list.out);
    std::vector<std::pair<std::string, std::filesystem::path>> settings;  // property, file
    std::set<std::string> taken;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string& name = files[i].monitor.name;
      const std::string monitor =
          "/backdrop/screen0/monitor" + (name.empty() ? std::to_string(i) : name) + "/";
      bool listed = false;
      for (const std::string& picture : pictures)
        if (picture.rfind(monitor, 0) == 0 && taken.insert(picture).second) {
          settings.emplace_back(picture, files[i].file);
          listed = true;
        }
      if (!listed) settings.emplace_back(monitor + "workspace0/last-image", files[i].file);
    }
    for (const std::string& picture : pictures)
      if (!taken.count(picture)) settings.emplace_back(picture, files.front().file);

    for (const auto& [picture, file] : settings)
      if (WallpaperResult set = SetCentred(query, picture, file); !set.ok) return set;
    return Ok();
  }

 private:
  // One picture property and the image-style beside it.
  WallpaperResult SetCentred(const std::filesystem::path& query, const std::string& picture,
                             const std::filesystem::path& file) const {
    const std::string style = picture.substr(0, picture.rfind('/')) + "/image-style";
    const ProcessRun setStyle =
        Run(query, {"-c", kChannel, "-p", style, "-n", "-t", "int", "-s", kCentred});
    if (!setStyle.Succeeded()) return Failed(DescribeFailure("xfconf-query " + style, setStyle));
    const ProcessRun setPicture =
        Run(query, {"-c", kChannel, "-p", picture, "-n", "-t", "string", "-s", file.string()});
    if (!setPicture.Succeeded())
      return Failed(DescribeFailure("xfconf-query " + picture, setPicture));
    return Ok();
  }

  static std::set<std::string> PictureProperties(const std::string& listed) {
    // One picture property per monitor and workspace (xfdesktop 4.12 and later: last-image;
    // before: image-path per monitor), each with its image-style beside it.
    static const std::regex kPicture(
        R"(^(/backdrop/screen[0-9]+/monitor[^/]+(/workspace[0-9]+)?)/(last-image|image-path)$)");
    static const std::regex kWorkspace(
        R"(^(/backdrop/screen[0-9]+/monitor[^/]+/workspace[0-9]+)/)");
    std::set<std::string> pictures;  // full property names
    std::istringstream lines(listed);
    for (std::string line; std::getline(lines, line);) {
      std::smatch match;
      if (std::regex_match(line, match, kPicture))
        pictures.insert(line);
      else if (std::regex_search(line, match, kWorkspace))
        pictures.insert(match[1].str() + "/last-image");
    }
    // Before xfdesktop's first start the channel holds nothing, or only the per-monitor
    // defaults of Debian's desktop-base. xfdesktop names its properties after the monitor's
    // output (monitoreDP-1), which is not known here; when it finds none for a monitor it takes
    // the picture and style over from the older form of the first monitor, monitor0/image-path.
    if (pictures.empty()) pictures.insert("/backdrop/screen0/monitor0/image-path");
    return pictures;
  }
};

}  // namespace

std::unique_ptr<WallpaperBackend> MakeXfceBackend(const DesktopEnvironment& env) {
  return std::make_unique<XfceBackend>(env);
}

}  // namespace morvi::wallpaper
