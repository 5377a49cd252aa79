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

Style ScaledLengths(const Style& style, double factor) {
  Style scaled = style;
  if (!(factor > 0) || !std::isfinite(factor) || factor == 1) return scaled;
  for (FontSpec& font : scaled.Fonts) ScaleFont(font, factor);
  ScaleFont(scaled.HeaderFont, factor);
  for (std::int32_t* length :
       {&scaled.SpaceMonthHeight, &scaled.SpaceMonthWidth, &scaled.SpaceDayHeight,
        &scaled.SpaceDayWidth, &scaled.SpaceTitleHeight, &scaled.SpaceWidth, &scaled.SpaceHeight,
        &scaled.SpaceHeaderHeight})
    ScaleLength(*length, factor);
  // A negative start means an edge or the centre, not a position.
  for (std::int32_t* start : {&scaled.StartLeft, &scaled.StartTop})
    if (*start >= 0) ScaleLength(*start, factor);
  return scaled;
}

Style ScaledStyle(const Style& style, double scale) {
  if (!(scale >= kMinMonitorScale && scale <= kMaxMonitorScale) || scale == 1) return style;
  Style scaled = ScaledLengths(style, scale);
  scaled.pixel = std::max(1, static_cast<int>(std::nearbyint(scale)));
  return scaled;
}

}  // namespace morvi
