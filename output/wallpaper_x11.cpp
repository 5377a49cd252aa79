// Other X11 window managers: the root window's picture, through feh or xwallpaper.

#include <array>
#include <string_view>

#include "output/wallpaper_backends.h"

namespace morvi::wallpaper {
namespace {

// What xwallpaper reads (it has no BMP loader).
bool XwallpaperReads(const std::string& extension) {
  static constexpr std::array<std::string_view, 5> kKnown{"png", "jpg", "jpeg", "xpm", "ff"};
  for (std::string_view known : kKnown)
    if (extension == known) return true;
  return false;
}

class X11Backend : public ToolBackend {
 public:
  using ToolBackend::ToolBackend;
  WallpaperDesktop Desktop() const override { return WallpaperDesktop::X11; }

  std::string CopyExtension(const std::string& pictureExtension) const override {
    if (Find("feh").empty() && !Find("xwallpaper").empty() && !XwallpaperReads(pictureExtension))
      return "png";
    return pictureExtension;
  }

  WallpaperResult Apply(const std::filesystem::path& file) const override {
    if (const auto feh = Find("feh"); !feh.empty()) {
      // feh also writes ~/.fehbg, which window managers run at login to restore it.
      const ProcessRun run = Run(feh, {"--bg-center", "--", file.string()});
      if (!run.Succeeded()) return Failed(DescribeFailure("feh", run));
      return Ok();
    }
    if (const auto xwallpaper = Find("xwallpaper"); !xwallpaper.empty()) {
      std::string extension = file.extension().string();
      if (!extension.empty()) extension.erase(0, 1);
      if (!XwallpaperReads(extension))
        return Failed("xwallpaper cannot read ." + extension + " files");
      const ProcessRun run = Run(xwallpaper, {"--center", file.string()});
      if (!run.Succeeded()) return Failed(DescribeFailure("xwallpaper", run));
      return Ok();
    }
    return Failed("neither feh nor xwallpaper is installed");
  }
};

}  // namespace

std::unique_ptr<WallpaperBackend> MakeX11Backend(const DesktopEnvironment& env) {
  return std::make_unique<X11Backend>(env);
}

bool HasX11Setter(const DesktopEnvironment& env) {
  const std::string path = env.Get("PATH");
  return !FindTool("feh", path).empty() || !FindTool("xwallpaper", path).empty();
}

}  // namespace morvi::wallpaper
