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
  // The monitors, primary first, in physical px, asked at every drop; empty: none known, so
  // every drop makes one board of the boxes' size at scale 1.
  std::function<MonitorLayout()> monitors;
  // Draws the calendar's texts (GDI on Windows); must outlive the backend. Null: a calendar
  // without texts, told as falling off the picture.
  const TextRenderer* text = nullptr;
};

std::unique_ptr<WindowBackend> MakePipelineBackend(PipelineServices services);

}  // namespace morvi
