// The program's backend on the drop pipeline: everything beside the executable, as the
// original keeps it, the Documents folder from the known-folder API, the monitors as Windows
// lists them, and the wallpaper and preview through the desktop morvi-cli uses too.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/app_paths.h"
#include "windows/desktop_service_win.h"
#include "windows/desktop_win.h"
#include "windows/gdi_text_renderer_win.h"
#include "winui/pipeline_backend.h"
#include "winui/program_folder.h"

namespace morvi {
namespace {

std::chrono::year_month_day LocalDate() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return std::chrono::year_month_day{std::chrono::year(now.wYear), std::chrono::month(now.wMonth),
                                     std::chrono::day(now.wDay)};
}

}  // namespace

std::unique_ptr<WindowBackend> MakeProgramBackend() {
  static WindowsDesktop desktop;
  static const GdiTextRenderer text;
  PipelineServices services;
  services.layout = LayoutBeside(win::ProgramFolder());
  services.today = LocalDate;
  services.documentsFolder = [] { return WindowsDocumentsFolder(); };
  services.desktop = &desktop;
  services.monitors = [] { return MonitorLayoutOf(WindowsMonitors()); };
  services.text = &text;
  return MakePipelineBackend(std::move(services));
}

}  // namespace morvi
