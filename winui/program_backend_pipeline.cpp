// The program's backend on the drop pipeline: everything beside the executable, as the
// original keeps it, the Documents folder from the known-folder API, and the wallpaper and
// preview through Windows' own calls.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/app_paths.h"
#include "windows/desktop_win.h"
#include "winui/pipeline_backend.h"
#include "winui/program_folder.h"

namespace morvi {
namespace {

class WindowsDesktop : public DesktopService {
 public:
  WallpaperResult SetWallpaper(const std::filesystem::path& file) override {
    const WindowsDesktopResult set = SetWindowsWallpaper(file);
    WallpaperResult result;
    result.ok = set.ok;
    result.backend = "windows";
    result.reason = set.reason;
    return result;
  }
  bool OpenPreview(const std::filesystem::path& file) override {
    return OpenWithAssociatedProgram(file).ok;
  }
};

std::chrono::year_month_day LocalDate() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return std::chrono::year_month_day{std::chrono::year(now.wYear), std::chrono::month(now.wMonth),
                                     std::chrono::day(now.wDay)};
}

}  // namespace

std::unique_ptr<WindowBackend> MakeProgramBackend() {
  static WindowsDesktop desktop;
  PipelineServices services;
  services.layout = LayoutBeside(win::ProgramFolder());
  services.today = LocalDate;
  services.documentsFolder = [] { return WindowsDocumentsFolder(); };
  services.desktop = &desktop;
  return MakePipelineBackend(std::move(services));
}

}  // namespace morvi
