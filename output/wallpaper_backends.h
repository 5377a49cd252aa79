#pragma once
// The backends behind WallpaperBackend, and what they share. Only the wallpaper_*.cpp files
// include this.

#include <memory>
#include <string>
#include <vector>

#include "output/desktop_linux.h"
#include "output/process_run.h"
#include "output/wallpaper_backend.h"

namespace morvi::wallpaper {

// A backend that runs tools from env's PATH with env's variables and time limit.
class ToolBackend : public WallpaperBackend {
 public:
  explicit ToolBackend(const DesktopEnvironment& env) : env_(env) {}

 protected:
  std::filesystem::path Find(const std::string& tool) const;
  ProcessRun Run(const std::filesystem::path& program, const std::vector<std::string>& args) const;
  static WallpaperResult Ok();
  static WallpaperResult Failed(std::string reason);
  static WallpaperResult Failed(ToolFailure failure);
  static WallpaperResult Failed(WallpaperProblem problem, std::string subject, std::string reason);
  static WallpaperResult Unsupported(std::string reason);
  static WallpaperResult Unsupported(WallpaperProblem problem, std::string reason);
  const DesktopEnvironment& env() const { return env_; }

 private:
  DesktopEnvironment env_;
};

std::unique_ptr<WallpaperBackend> MakeGnomeBackend(const DesktopEnvironment& env);
std::unique_ptr<WallpaperBackend> MakeCinnamonBackend(const DesktopEnvironment& env);
std::unique_ptr<WallpaperBackend> MakeMateBackend(const DesktopEnvironment& env);
std::unique_ptr<WallpaperBackend> MakeKdeBackend(const DesktopEnvironment& env);
std::unique_ptr<WallpaperBackend> MakeXfceBackend(const DesktopEnvironment& env);
std::unique_ptr<WallpaperBackend> MakeLxqtBackend(const DesktopEnvironment& env);
std::unique_ptr<WallpaperBackend> MakeLxdeBackend(const DesktopEnvironment& env);
std::unique_ptr<WallpaperBackend> MakeSwayBackend(const DesktopEnvironment& env);
std::unique_ptr<WallpaperBackend> MakeX11Backend(const DesktopEnvironment& env);
std::unique_ptr<WallpaperBackend> MakePortalBackend(const DesktopEnvironment& env);
// Reports "unsupported" with `reason`, and `problem` about `subject` for the message.
std::unique_ptr<WallpaperBackend> MakeNullBackend(
    std::string reason, WallpaperProblem problem = WallpaperProblem::Other,
    std::string subject = {});

// Whether feh or xwallpaper is on env's PATH.
bool HasX11Setter(const DesktopEnvironment& env);

}  // namespace morvi::wallpaper
