// KDE Plasma 5 and 6: the plasmashell scripting interface over D-Bus.

#include "output/wallpaper_backends.h"
#include "output/wallpaper_quoting.h"

namespace morvi::wallpaper {
namespace {

// FillMode 6 is Image.Pad: the picture at its own size, centred.
std::string PlasmaScript(const std::filesystem::path& file) {
  return "var all = desktops();"
         " for (var i = 0; i < all.length; i++) {"
         " var d = all[i];"
         " d.wallpaperPlugin = \"org.kde.image\";"
         " d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
         " d.writeConfig(\"Image\", " +
         JsString(FileUri(file)) +
         ");"
         " d.writeConfig(\"FillMode\", 6);"
         " }";
}

// With several pictures each screen's desktop takes the one whose monitor starts where the
// screen does, else the one of its number (Plasma's screen 0 is the primary, as our first
// picture is), else the first.
std::string PlasmaScript(const std::vector<MonitorFile>& files) {
  if (files.size() == 1) return PlasmaScript(files.front().file);
  std::string pictures = "[";
  for (const MonitorFile& f : files) {
    if (pictures.size() > 1) pictures += ", ";
    pictures += "{x: " + std::to_string(f.monitor.x) + ", y: " + std::to_string(f.monitor.y) +
                ", uri: " + JsString(FileUri(f.file)) + "}";
  }
  pictures += "]";
  return "var pictures = " + pictures +
         ";"
         " var all = desktops();"
         " for (var i = 0; i < all.length; i++) {"
         " var d = all[i];"
         " var uri = d.screen >= 0 && d.screen < pictures.length ? pictures[d.screen].uri"
         " : pictures[0].uri;"
         " if (pictures.length > 1 && d.screen >= 0) {"
         " var g = screenGeometry(d.screen);"
         " for (var j = 0; j < pictures.length; j++)"
         " if (pictures[j].x == g.x && pictures[j].y == g.y) uri = pictures[j].uri;"
         " }"
         " d.wallpaperPlugin = \"org.kde.image\";"
         " d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
         " d.writeConfig(\"Image\", uri);"
         " d.writeConfig(\"FillMode\", 6);"
         " }";
}

class KdeBackend : public ToolBackend {
 public:
  using ToolBackend::ToolBackend;
  WallpaperDesktop Desktop() const override { return WallpaperDesktop::Kde; }

  WallpaperResult Apply(const std::filesystem::path& file) const override {
    return ApplyPerMonitor({MonitorFile{Monitor{}, file}});
  }

  WallpaperResult ApplyPerMonitor(const std::vector<MonitorFile>& files) const override {
    const std::filesystem::path& file = files.front().file;
    const std::string script = PlasmaScript(files);
    // Plasma 6 ships qdbus6 (or qdbus-qt6), Plasma 5 qdbus; dbus-send is nearly everywhere.
    for (const char* name : {"qdbus6", "qdbus-qt6", "qdbus", "qdbus-qt5"}) {
      const auto qdbus = Find(name);
      if (qdbus.empty()) continue;
      const ProcessRun run = Run(qdbus, {"org.kde.plasmashell", "/PlasmaShell",
                                         "org.kde.PlasmaShell.evaluateScript", script});
      if (!run.Succeeded()) return Failed(DescribeFailure(name, run));
      return Ok();
    }
    if (const auto send = Find("dbus-send"); !send.empty()) {
      const ProcessRun run =
          Run(send, {"--session", "--print-reply", "--dest=org.kde.plasmashell", "/PlasmaShell",
                     "org.kde.PlasmaShell.evaluateScript", "string:" + script});
      if (!run.Succeeded()) return Failed(DescribeFailure("dbus-send", run));
      return Ok();
    }
    // Without a D-Bus caller: Plasma's own tool. Plasma 6's takes the fill mode; Plasma 5's
    // knows no option but -h and stops at one before it changes anything, so there it sets
    // the picture alone and the desktop keeps its fill mode.
    if (const auto apply = Find("plasma-apply-wallpaperimage"); !apply.empty()) {
      const bool plasma5 = env().Get("KDE_SESSION_VERSION") == "5";
      ProcessRun run;
      if (!plasma5) run = Run(apply, {"--fill-mode", "pad", "--", file.string()});
      if (plasma5 ||
          (!run.Succeeded() && run.err.find("Unknown option 'fill-mode'") != std::string::npos))
        run = Run(apply, {"--", file.string()});
      if (!run.Succeeded()) return Failed(DescribeFailure("plasma-apply-wallpaperimage", run));
      return Ok();
    }
    return Failed("neither qdbus, dbus-send nor plasma-apply-wallpaperimage is installed");
  }
};

}  // namespace

std::unique_ptr<WallpaperBackend> MakeKdeBackend(const DesktopEnvironment& env) {
  return std::make_unique<KdeBackend>(env);
}

}  // namespace morvi::wallpaper
