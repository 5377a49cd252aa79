#include "compose/calendar_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvi {
namespace {

void ScaleLength(std::int32_t& value, double scale) {
  const double limit = std::numeric_limits<std::int32_t>::max();
  value = static_cast<std::int32_t>(std::clamp(std::nearbyint(value * scale), -limit, limit));
}

void ScaleFont(FontSpec& font, double scale) {
  const double limit = std::numeric_limits<float>::max();
  font.Size = static_cast<float>(std::clamp(double{font.Size} * scale, -limit, limit));
}

}  // namespace

Style ScaledStyle(const Style& style, double scale) {
  Style scaled = style;
  if (!(scale >= kMinMonitorScale && scale <= kMaxMonitorScale) || scale == 1) return scaled;
  for (FontSpec& font : scaled.Fonts) ScaleFont(font, scale);
  ScaleFont(scaled.HeaderFont, scale);
  for (std::int32_t* length :
       {&scaled.SpaceMonthHeight, &scaled.SpaceMonthWidth, &scaled.SpaceDayHeight,
        &scaled.SpaceDayWidth, &scaled.SpaceTitleHeight, &scaled.SpaceWidth, &scaled.SpaceHeight,
        &scaled.SpaceHeaderHeight})
    ScaleLength(*length, scale);
  // A negative start means an edge or the centre, not a position.
  for (std::int32_t* start : {&scaled.StartLeft, &scaled.StartTop})
    if (*start >= 0) ScaleLength(*start, scale);
  return scaled;
}

}  // namespace morvi
