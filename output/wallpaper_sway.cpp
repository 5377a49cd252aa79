// sway and its wlroots kin that speak its IPC: "output * bg FILE center".

#include "output/wallpaper_backends.h"
#include "output/wallpaper_quoting.h"

namespace morvi::wallpaper {
namespace {

class SwayBackend : public ToolBackend {
 public:
  using ToolBackend::ToolBackend;
  WallpaperDesktop Desktop() const override { return WallpaperDesktop::Sway; }

  WallpaperResult Apply(const std::filesystem::path& file) const override {
    const auto swaymsg = Find("swaymsg");
    if (swaymsg.empty()) return Failed("swaymsg is not installed");
    const auto argument = SwayPathArgument(file.string());
    if (!argument)
      return Failed("the wallpaper path has characters sway cannot take: " + file.string());
    // "--" ends swaymsg's options; the command words follow as sway joins them.
    const ProcessRun run = Run(swaymsg, {"--", "output", "*", "bg", *argument, "center"});
    if (!run.Succeeded()) {
      // swaymsg prints sway's error ("Error: ...") on stderr, or the JSON reply on stdout.
      ProcessRun shown = run;
      if (shown.err.empty()) shown.err = shown.out;
      return Failed(DescribeFailure("swaymsg", shown));
    }
    return Ok();
  }
};

}  // namespace

std::unique_ptr<WallpaperBackend> MakeSwayBackend(const DesktopEnvironment& env) {
  return std::make_unique<SwayBackend>(env);
}

}  // namespace morvi::wallpaper
