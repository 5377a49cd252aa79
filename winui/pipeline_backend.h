#pragma once
// The window's backend on the drop pipeline: start-up as the pipeline does it, the style
// list, and each drop made into a request and run by RunDrop.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/app_paths.h"
#include "app/drop_pipeline.h"
#include "winui/window_backend.h"

namespace morvi {

struct PipelineServices {
  AppLayout layout;  // where the settings, styles and holidays lie
  std::function<std::chrono::year_month_day()> today;
  std::function<std::filesystem::path()> documentsFolder;  // asked only when one is written
  DesktopService* desktop = nullptr;                       // must outlive the backend
};

std::unique_ptr<WindowBackend> MakePipelineBackend(PipelineServices services);

}  // namespace morvi
