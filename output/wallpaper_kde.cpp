// KDE Plasma 5 and 6: the plasmashell scripting interface over D-Bus.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <atomic>
#include <fstream>
#include <optional>
#include <string_view>

#include "output/wallpaper_backends.h"
#include "output/wallpaper_quoting.h"

namespace morvi::wallpaper {
namespace {

// What the script prints last, the reply of evaluateScript: how many desktops took the picture
// (none when the shell has no desktop, as when its shell package failed to load).
constexpr const char* kCountLine = " print(\"morvi-desktops: \" + all.length);";
constexpr std::string_view kCountMark = "morvi-desktops: ";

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
         " }" +
         std::string(kCountLine);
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
         " }" +
         std::string(kCountLine);
}

// What plasmashell's evaluateScript prints for `script`, asked over the session bus at `address`
// by ourselves; nullopt when plasmashell cannot be reached there.
std::optional<std::string> EvaluateOverBus(const std::string& address, const std::string& script,
                                           int timeoutMs) {
  if (address.empty() || address.rfind("disabled:", 0) == 0) return std::nullopt;
  static std::atomic<int> serial{0};
  const QString name = QStringLiteral("morvi-kde-%1").arg(++serial);
  std::optional<std::string> printed;
  {
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(address), name);
    QDBusMessage call = QDBusMessage::createMethodCall("org.kde.plasmashell", "/PlasmaShell",
                                                       "org.kde.PlasmaShell", "evaluateScript");
    call << QString::fromStdString(script);
    const QDBusMessage reply =
        bus.isConnected() ? bus.call(call, QDBus::Block, timeoutMs) : QDBusMessage();
    if (reply.type() == QDBusMessage::ReplyMessage)
      printed = reply.arguments().value(0).toString().toStdString();
  }
  QDBusConnection::disconnectFromBus(name);
  return printed;
}

class KdeBackend : public ToolBackend {
 public:
  using ToolBackend::ToolBackend;
  WallpaperDesktop Desktop() const override { return WallpaperDesktop::Kde; }
  bool NeedsUtf8Names() const override { return true; }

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
      return Confirmed(run.out);
    }
    if (const auto send = Find("dbus-send"); !send.empty()) {
      const ProcessRun run =
          Run(send, {"--session", "--print-reply", "--dest=org.kde.plasmashell", "/PlasmaShell",
                     "org.kde.PlasmaShell.evaluateScript", "string:" + script});
      if (!run.Succeeded()) return Failed(DescribeFailure("dbus-send", run));
      return Confirmed(run.out);
    }
    // Without a D-Bus tool, our own call, where the session bus is named: Plasma's own tool
    // says it set the picture also where no desktop took it.
    if (const auto printed = EvaluateOverBus(env().Get("DBUS_SESSION_BUS_ADDRESS"), script,
                                             static_cast<int>(env().toolTimeout.count())))
      return Confirmed(*printed);
    // Else (the bus found by the tools' own defaults) that tool. Plasma 6's takes the fill
    // mode; Plasma 5's knows no option but -h and stops at one before it changes anything, so
    // there it sets the picture alone and the desktop keeps its fill mode.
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
    return Failed(NotInstalled({"qdbus", "dbus-send", "plasma-apply-wallpaperimage"}));
  }

  // Plasma saves every desktop's picture in its applet configuration (a little after it
  // shows it): "Image" in [Containments][N][Wallpaper][org.kde.image][General].
  WallpaperOwner Owner(const std::filesystem::path& copies, std::string* shown) const override {
    std::filesystem::path config = env().Get("XDG_CONFIG_HOME");
    if (!config.is_absolute()) {
      const std::filesystem::path home = env().Get("HOME");
      if (!home.is_absolute()) return WallpaperOwner::Unknown;
      config = home / ".config";
    }
    std::ifstream in(config / "plasma-org.kde.plasma.desktop-appletsrc", std::ios::binary);
    if (!in) return WallpaperOwner::Unknown;
    std::vector<std::string> pictures;
    bool inImage = false;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line.front() == '[') {
        static constexpr std::string_view kGroup = "[Wallpaper][org.kde.image][General]";
        inImage = line.rfind("[Containments][", 0) == 0 && line.size() > kGroup.size() &&
                  std::string_view(line).substr(line.size() - kGroup.size()) == kGroup;
        continue;
      }
      if (!inImage || line.rfind("Image=", 0) != 0) continue;
      const std::string value = UnescapeKConfig(line.substr(6));
      const std::string file = value.rfind("file:", 0) == 0 ? LocalFileOfUri(value) : value;
      pictures.push_back(file.empty() ? value : file);
    }
    if (pictures.empty()) return WallpaperOwner::Unknown;
    return OwnerOfPictures(pictures, copies, shown);
  }

 private:
  // Success once plasmashell's reply says that at least one desktop took the picture.
  static WallpaperResult Confirmed(const std::string& reply) {
    const std::size_t at = reply.rfind(kCountMark);
    if (at == std::string::npos)
      return Failed("plasmashell did not say whether a desktop took the picture");
    const std::size_t digits = at + kCountMark.size();
    if (digits >= reply.size() || reply[digits] < '1' || reply[digits] > '9')
      return Failed("plasmashell has no desktop to take the picture (did its shell load?)");
    return Ok();
  }

  // KConfig's value escapes: \s \t \n \r \\.
  static std::string UnescapeKConfig(const std::string& value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] != '\\' || i + 1 >= value.size()) {
        text += value[i];
        continue;
      }
      const char e = value[++i];
      text += e == 's' ? ' ' : e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    }
    return text;
  }
};

}  // namespace

std::unique_ptr<WallpaperBackend> MakeKdeBackend(const DesktopEnvironment& env) {
  return std::make_unique<KdeBackend>(env);
}

}  // namespace morvi::wallpaper
