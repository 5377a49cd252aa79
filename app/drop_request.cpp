#include "app/drop_request.h"

#include <algorithm>
#include <utility>

#include "compose/board.h"

namespace morvi {

bool StoredKeepRatio(const Settings& settings) { return settings.RateHold == 1; }

bool StoredFill(const Settings& settings) { return settings.Fill == 1; }

bool StoredPanelAuto(const Settings& settings) { return settings.PanelAuto == 1; }

int StoredTransparency(const Settings& settings) {
  // A hand-edited value outside the bar stands at its nearer end; the stored value is kept.
  return std::clamp<int>(settings.Transparent, 0, 100);
}

std::int16_t PanelPercentFor(int transparency) {
  return static_cast<std::int16_t>(100 - transparency);
}

DropRequest MakeDropRequest(const DropChoices& choices, AppState& state,
                            const std::vector<StyleListEntry>& styles) {
  DropRequest request;
  request.widthText = choices.widthText;
  request.heightText = choices.heightText;
  request.files = choices.files;
  request.keepRatio = choices.keepRatio.value_or(StoredKeepRatio(state.settings));
  request.fill = choices.fill.value_or(StoredFill(state.settings));
  request.drawPoint = choices.drawPoint;
  if (choices.styleFile)
    request.styleFile = *choices.styleFile;
  else if (!styles.empty())
    request.styleFile = styles.front().path;
  request.wallpaper = choices.wallpaper;
  request.preview = choices.preview;
  request.monitors = choices.monitors;
  request.scale = choices.scale;
  request.measureContrast = choices.measureContrast;
  state.style.PanelPercent = choices.panelPercent
                                 ? static_cast<std::int16_t>(*choices.panelPercent)
                                 : PanelPercentFor(StoredTransparency(state.settings));
  state.style.panelAuto = choices.panelAuto.value_or(StoredPanelAuto(state.settings));
  if (choices.pictureType) state.settings.PictureType = *choices.pictureType;
  if (choices.quality) state.settings.Quality = *choices.quality;
  return request;
}

namespace {

bool HoldsPrimarySize(const MonitorLayout& detected, const std::string& widthText,
                      const std::string& heightText) {
  if (detected.empty()) return false;
  const BoardSide width = ParseBoardSide(widthText);
  const BoardSide height = ParseBoardSide(heightText);
  return width.error == BoardSizeError::None && height.error == BoardSizeError::None &&
         width.value == detected.front().width && height.value == detected.front().height;
}

}  // namespace

MonitorLayout MonitorsForDrop(const MonitorLayout& detected, const std::string& widthText,
                              const std::string& heightText) {
  if (detected.size() < 2 || !HoldsPrimarySize(detected, widthText, heightText)) return {};
  return detected;
}

double BoardScale(const MonitorLayout& detected, const std::string& widthText,
                  const std::string& heightText) {
  return HoldsPrimarySize(detected, widthText, heightText) ? detected.front().scale : 1;
}

}  // namespace morvi
