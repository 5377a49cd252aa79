#include <algorithm>
#include <utility>

#include "output/wallpaper_backends.h"
#include "text/ascii_case.h"

namespace morvi {
namespace {

// A switch without default, so that a desktop added to WallpaperDesktop fails to compile
// (-Wswitch) until it has its name here.
constexpr std::string_view NameOf(WallpaperDesktop desktop) {
  switch (desktop) {
    case WallpaperDesktop::None:
      return "none";
    case WallpaperDesktop::Gnome:
      return "gnome";
    case WallpaperDesktop::Cinnamon:
      return "cinnamon";
    case WallpaperDesktop::Mate:
      return "mate";
    case WallpaperDesktop::Kde:
      return "kde";
    case WallpaperDesktop::Xfce:
      return "xfce";
    case WallpaperDesktop::Lxqt:
      return "lxqt";
    case WallpaperDesktop::Lxde:
      return "lxde";
    case WallpaperDesktop::Sway:
      return "sway";
    case WallpaperDesktop::X11:
      return "x11";
    case WallpaperDesktop::Portal:
      return "portal";
  }
  return {};
}

// The desktops are numbered from 0 without gaps; the first number with no name is the count.
constexpr int kDesktopCount = [] {
  int count = 0;
  while (!NameOf(static_cast<WallpaperDesktop>(count)).empty()) ++count;
  return count;
}();

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// One entry of XDG_CURRENT_DESKTOP, lower case.
std::optional<WallpaperDesktop> FromCurrentDesktop(std::string_view entry) {
  static constexpr std::pair<std::string_view, WallpaperDesktop> kEntries[] = {
      {"gnome", WallpaperDesktop::Gnome},
      {"gnome-flashback", WallpaperDesktop::Gnome},
      {"gnome-classic", WallpaperDesktop::Gnome},
      {"ubuntu", WallpaperDesktop::Gnome},
      {"budgie", WallpaperDesktop::Gnome},
      {"budgie-desktop", WallpaperDesktop::Gnome},
      {"unity", WallpaperDesktop::Gnome},
      {"unity7", WallpaperDesktop::Gnome},
      {"pantheon", WallpaperDesktop::Gnome},
      {"pop", WallpaperDesktop::Gnome},
      {"zorin", WallpaperDesktop::Gnome},
      {"x-cinnamon", WallpaperDesktop::Cinnamon},
      {"cinnamon", WallpaperDesktop::Cinnamon},
      {"mate", WallpaperDesktop::Mate},
      {"kde", WallpaperDesktop::Kde},
      {"plasma", WallpaperDesktop::Kde},
      {"xfce", WallpaperDesktop::Xfce},
      {"lxqt", WallpaperDesktop::Lxqt},
      {"lxde", WallpaperDesktop::Lxde},
      {"sway", WallpaperDesktop::Sway},
      {"swayfx", WallpaperDesktop::Sway},
  };
  for (const auto& [name, desktop] : kEntries)
    if (entry == name) return desktop;
  return std::nullopt;
}

// DESKTOP_SESSION: a session name ("plasmawayland", "xubuntu", "LXDE-pi") or, on some display
// managers, the path of the session file.
std::optional<WallpaperDesktop> FromSession(std::string_view session) {
  const auto slash = session.rfind('/');
  if (slash != std::string_view::npos) session.remove_prefix(slash + 1);
  const std::string name = LowerAscii(session);
  static constexpr std::pair<std::string_view, WallpaperDesktop> kPrefixes[] = {
      {"gnome", WallpaperDesktop::Gnome},  {"ubuntu", WallpaperDesktop::Gnome},
      {"budgie", WallpaperDesktop::Gnome}, {"pantheon", WallpaperDesktop::Gnome},
      {"unity", WallpaperDesktop::Gnome},  {"cinnamon", WallpaperDesktop::Cinnamon},
      {"mate", WallpaperDesktop::Mate},    {"plasma", WallpaperDesktop::Kde},
      {"kde", WallpaperDesktop::Kde},      {"xfce", WallpaperDesktop::Xfce},
      {"xubuntu", WallpaperDesktop::Xfce}, {"lxqt", WallpaperDesktop::Lxqt},
      {"lubuntu", WallpaperDesktop::Lxqt}, {"lxde", WallpaperDesktop::Lxde},
      {"sway", WallpaperDesktop::Sway},
  };
  for (const auto& [prefix, desktop] : kPrefixes)
    if (StartsWith(name, prefix)) return desktop;
  return std::nullopt;
}

bool HasSessionBus(const DesktopEnvironment& env) {
  const std::string address = env.Get("DBUS_SESSION_BUS_ADDRESS");
  return !address.empty() && !StartsWith(address, "disabled:");
}

class NullBackend : public WallpaperBackend {
 public:
  NullBackend(std::string reason, WallpaperProblem problem, std::string subject)
      : reason_(std::move(reason)), problem_(problem), subject_(std::move(subject)) {}
  WallpaperDesktop Desktop() const override { return WallpaperDesktop::None; }
  WallpaperResult Apply(const std::filesystem::path&) const override {
    WallpaperResult result;
    result.unsupported = true;
    result.reason = reason_;
    result.problem = problem_;
    result.subject = subject_;
    return result;
  }

 private:
  std::string reason_;
  WallpaperProblem problem_;
  std::string subject_;
};

}  // namespace

std::string_view DesktopName(WallpaperDesktop desktop) {
  const std::string_view name = NameOf(desktop);
  return name.empty() ? "none" : name;
}

std::vector<std::string_view> DesktopNames() {
  std::vector<std::string_view> names;
  for (int i = 0; i < kDesktopCount; ++i) names.push_back(NameOf(static_cast<WallpaperDesktop>(i)));
  return names;
}

std::optional<WallpaperDesktop> DesktopFromName(std::string_view name) {
  const std::string lower = LowerAscii(name);
  for (int i = 0; i < kDesktopCount; ++i)
    if (lower == NameOf(static_cast<WallpaperDesktop>(i))) return static_cast<WallpaperDesktop>(i);
  return std::nullopt;
}

std::optional<WallpaperDesktop> DesktopFromEnvironment(const DesktopEnvironment& env) {
  const std::string forced = env.Get("MORVI_DESKTOP");
  if (!forced.empty()) return DesktopFromName(forced);

  const std::string current = LowerAscii(env.Get("XDG_CURRENT_DESKTOP"));
  std::size_t begin = 0;
  while (begin < current.size()) {
    std::size_t end = current.find(':', begin);
    if (end == std::string::npos) end = current.size();
    if (auto desktop = FromCurrentDesktop(std::string_view(current).substr(begin, end - begin)))
      return desktop;
    begin = end + 1;
  }
  if (auto desktop = FromSession(env.Get("DESKTOP_SESSION"))) return desktop;
  if (!env.Get("SWAYSOCK").empty()) return WallpaperDesktop::Sway;
  if (!env.Get("WAYLAND_DISPLAY").empty()) return WallpaperDesktop::Portal;
  if (!env.Get("DISPLAY").empty()) return WallpaperDesktop::X11;
  if (HasSessionBus(env)) return WallpaperDesktop::Portal;
  return WallpaperDesktop::None;
}

WallpaperOwner OwnerOfPictures(const std::vector<std::string>& pictures,
                               const std::filesystem::path& copies, std::string* shown) {
  if (pictures.empty()) return WallpaperOwner::Gone;
  const std::filesystem::path folder = copies.lexically_normal();
  for (const std::string& picture : pictures) {
    const std::filesystem::path file = std::filesystem::path(picture).lexically_normal();
    // Copies made before there was one folder per desktop lay in the folder above.
    const bool ours =
        file.parent_path() == folder || (file.parent_path() == folder.parent_path() &&
                                         file.filename().string().rfind("morvi-", 0) == 0);
    if (!ours) {
      if (shown) *shown = picture;
      return WallpaperOwner::User;
    }
  }
  if (shown) *shown = pictures.front();
  return WallpaperOwner::Morvi;
}

std::filesystem::path WallpaperCopyFolder(const DesktopEnvironment& env, WallpaperDesktop desktop) {
  return env.dataFolder / "wallpaper" / std::string(DesktopName(desktop));
}

std::unique_ptr<WallpaperBackend> MakeWallpaperBackend(WallpaperDesktop desktop,
                                                       const DesktopEnvironment& env) {
  using namespace wallpaper;
  switch (desktop) {
    case WallpaperDesktop::Gnome:
      return MakeGnomeBackend(env);
    case WallpaperDesktop::Cinnamon:
      return MakeCinnamonBackend(env);
    case WallpaperDesktop::Mate:
      return MakeMateBackend(env);
    case WallpaperDesktop::Kde:
      return MakeKdeBackend(env);
    case WallpaperDesktop::Xfce:
      return MakeXfceBackend(env);
    case WallpaperDesktop::Lxqt:
      return MakeLxqtBackend(env);
    case WallpaperDesktop::Lxde:
      return MakeLxdeBackend(env);
    case WallpaperDesktop::Sway:
      return MakeSwayBackend(env);
    case WallpaperDesktop::X11:
      return MakeX11Backend(env);
    case WallpaperDesktop::Portal:
      return MakePortalBackend(env);
    case WallpaperDesktop::None:
      break;
  }
  return MakeNullBackend(
      "no known desktop: nothing in XDG_CURRENT_DESKTOP, DESKTOP_SESSION, WAYLAND_DISPLAY or "
      "DISPLAY, and no session bus for the desktop portal",
      WallpaperProblem::NoDesktop);
}

std::unique_ptr<WallpaperBackend> ChooseWallpaperBackend(const DesktopEnvironment& env) {
  const auto desktop = DesktopFromEnvironment(env);
  if (!desktop)
    return wallpaper::MakeNullBackend(
        "MORVI_DESKTOP names no wallpaper backend: " + env.Get("MORVI_DESKTOP"),
        WallpaperProblem::UnknownDesktop, env.Get("MORVI_DESKTOP"));
  if (*desktop == WallpaperDesktop::None && !env.Get("MORVI_DESKTOP").empty())
    return wallpaper::MakeNullBackend("MORVI_DESKTOP=none turns setting the wallpaper off",
                                      WallpaperProblem::TurnedOff);
  // Only a detected X11 session falls back; MORVI_DESKTOP=x11 means x11.
  if (*desktop == WallpaperDesktop::X11 && env.Get("MORVI_DESKTOP").empty() &&
      !wallpaper::HasX11Setter(env))
    return MakeWallpaperBackend(WallpaperDesktop::Portal, env);
  return MakeWallpaperBackend(*desktop, env);
}

namespace wallpaper {

std::filesystem::path ToolBackend::Find(const std::string& tool) const {
  return FindTool(tool, env_.Get("PATH"));
}

ProcessRun ToolBackend::Run(const std::filesystem::path& program,
                            const std::vector<std::string>& args) const {
  return RunTool(program, args, env_.vars, env_.toolTimeout);
}

WallpaperResult ToolBackend::Ok() {
  WallpaperResult result;
  result.ok = true;
  return result;
}

WallpaperResult ToolBackend::Failed(std::string reason) {
  WallpaperResult result;
  result.reason = std::move(reason);
  return result;
}

WallpaperResult ToolBackend::Unsupported(std::string reason) {
  WallpaperResult result;
  result.unsupported = true;
  result.reason = std::move(reason);
  return result;
}

WallpaperResult ToolBackend::Failed(WallpaperProblem problem, std::string subject,
                                    std::string reason) {
  WallpaperResult result = Failed(std::move(reason));
  result.problem = problem;
  result.subject = std::move(subject);
  return result;
}

WallpaperResult ToolBackend::Unsupported(WallpaperProblem problem, std::string reason) {
  WallpaperResult result = Unsupported(std::move(reason));
  result.problem = problem;
  return result;
}

WallpaperResult ToolBackend::Failed(ToolFailure failure) {
  WallpaperResult result = Failed(failure.English());
  result.problem = WallpaperProblem::Tool;
  result.tool = std::move(failure);
  return result;
}

std::unique_ptr<WallpaperBackend> MakeNullBackend(std::string reason, WallpaperProblem problem,
                                                  std::string subject) {
  return std::make_unique<NullBackend>(std::move(reason), problem, std::move(subject));
}

}  // namespace wallpaper
}  // namespace morvi
