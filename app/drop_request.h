#pragma once
// The one place where a run's choices become a DropRequest. The window's controls, morvi-cli
// compose's options and the record that morvi-cli refresh works from all pass through here,
// so what an unset choice means (the stored settings, as the window shows them at start) is
// written once.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/drop_pipeline.h"
#include "app/startup.h"
#include "app/style_list.h"
#include "profiles/settings.h"

namespace morvi {

struct DropChoices {
  std::vector<std::filesystem::path> files;  // as dropped or given; the first is used
  std::string widthText;                     // px, as typed
  std::string heightText;
  std::optional<bool> keepRatio;  // unset: StoredKeepRatio
  std::optional<bool> fill;       // unset: StoredFill
  std::int16_t drawPoint = 0;     // 0 top-left .. 3 bottom-right
  // Unset: the first listed style; empty: the built-in one.
  std::optional<std::filesystem::path> styleFile;
  bool wallpaper = false;
  bool preview = false;
  std::optional<int> panelPercent;          // unset: PanelPercentFor(StoredTransparency)
  std::optional<bool> panelAuto;            // unset: StoredPanelAuto
  std::optional<std::int16_t> pictureType;  // unset: the stored format
  std::optional<std::int16_t> quality;      // unset: the stored quality
  MonitorLayout monitors;                   // two or more: a picture per monitor
  double scale = 1;                         // DropRequest::scale
  bool measureContrast = false;             // DropRequest::measureContrast
};

// What the window's controls show at start.
bool StoredKeepRatio(const Settings& settings);    // the "縦横比を保持" box
bool StoredFill(const Settings& settings);         // the "画面を埋める" box
bool StoredPanelAuto(const Settings& settings);    // the "透過率を自動" box
int StoredTransparency(const Settings& settings);  // the scroll bar: Transparent within 0..100
// The panel's strength for a scroll bar position: the bar counts transparency.
std::int16_t PanelPercentFor(int transparency);

// The request for `choices`. The panel, format and quality go into `state`, where the run
// reads them (the window's scroll bar and options dialog keep them there too).
DropRequest MakeDropRequest(const DropChoices& choices, AppState& state,
                            const std::vector<StyleListEntry>& styles);

// The monitors a drop with the wallpaper uses: `detected` when it has two or more and the
// size boxes hold the primary's size; otherwise none (the one board of the boxes' size).
MonitorLayout MonitorsForDrop(const MonitorLayout& detected, const std::string& widthText,
                              const std::string& heightText);

// The calendar's scale for a single board of the size texts: the primary monitor's when the
// texts hold its size (the picture is made for that screen), else 1.
double BoardScale(const MonitorLayout& detected, const std::string& widthText,
                  const std::string& heightText);

}  // namespace morvi
