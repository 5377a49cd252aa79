// The XDG desktop portal's Wallpaper interface, through gdbus. The portal knows no picture
// option (desktops show it zoomed), so it is only the fallback.

#include "output/wallpaper_backends.h"
#include "output/wallpaper_quoting.h"

namespace morvi::wallpaper {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

class PortalBackend : public ToolBackend {
 public:
  using ToolBackend::ToolBackend;
  WallpaperDesktop Desktop() const override { return WallpaperDesktop::Portal; }

  WallpaperResult Apply(const std::filesystem::path& file) const override {
    const auto gdbus = Find("gdbus");
    if (gdbus.empty())
      return Unsupported("gdbus is not installed, so the desktop portal cannot be asked");
    // Not every portal backend has the Wallpaper interface; its version property tells.
    const ProcessRun probe =
        Run(gdbus,
            {"call", "--session", "--dest", kPortal, "--object-path", kPortalPath, "--method",
             "org.freedesktop.DBus.Properties.Get", "org.freedesktop.portal.Wallpaper", "version"});
    if (!probe.Succeeded())
      return Unsupported(
          DescribeFailure("no desktop portal with a Wallpaper interface (gdbus)", probe));
    // The answer is a request handle; the portal applies the picture without asking, since
    // show-preview is off.
    const ProcessRun run =
        Run(gdbus,
            {"call", "--session", "--dest", kPortal, "--object-path", kPortalPath, "--method",
             "org.freedesktop.portal.Wallpaper.SetWallpaperURI", "''",
             GVariantString(FileUri(file)), "{'show-preview': <false>, 'set-on': <'background'>}"});
    if (!run.Succeeded()) return Failed(DescribeFailure("gdbus SetWallpaperURI", run));
    return Ok();
  }
};

}  // namespace

std::unique_ptr<WallpaperBackend> MakePortalBackend(const DesktopEnvironment& env) {
  return std::make_unique<PortalBackend>(env);
}

}  // namespace morvi::wallpaper
