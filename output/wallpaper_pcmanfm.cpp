// LXQt (pcmanfm-qt) and LXDE (pcmanfm): the desktop's file manager draws the wallpaper.

#include "output/wallpaper_backends.h"

namespace morvi::wallpaper {
namespace {

// Both take the request to their running desktop instance. Without one, they become that
// instance and never return (pcmanfm ignoring SIGTERM): the time limit ends them with SIGKILL.
class PcmanfmBackend : public ToolBackend {
 public:
  PcmanfmBackend(const DesktopEnvironment& env, WallpaperDesktop desktop, std::string tool)
      : ToolBackend(env), desktop_(desktop), tool_(std::move(tool)) {}
  WallpaperDesktop Desktop() const override { return desktop_; }

  WallpaperResult Apply(const std::filesystem::path& file) const override {
    const auto program = Find(tool_);
    if (program.empty()) return Failed(tool_ + " is not installed");
    // "--option=value" keeps the path one argument that no option parser can mistake.
    const ProcessRun run =
        Run(program, {"--set-wallpaper=" + file.string(), "--wallpaper-mode=center"});
    if (run.timedOut)
      return Failed(tool_ + " did not answer in time and was stopped; is the desktop running?");
    if (!run.Succeeded()) return Failed(DescribeFailure(tool_, run));
    return Ok();
  }

 private:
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
