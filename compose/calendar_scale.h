#pragma once
// A style at a monitor's scale: the calendar keeps its apparent size on a 2x output. Pure.

#include "compose/monitor_layout.h"
#include "profiles/style.h"

namespace morvi {

// `style` with every length of the file times `scale`: the fonts' sizes (kept in single
// precision, as read), the spacings and margins, and StartLeft/StartTop when they are a
// position (their negative meanings stay). Each whole-pixel length is rounded once to the
// nearest, a half to even, as the file's numbers are. `pixel` becomes the scale rounded the
// same way, at least 1, so that a shadow or an outline keeps its look. Scale 1, or one outside
// kMinMonitorScale..kMaxMonitorScale, gives `style` itself.
Style ScaledStyle(const Style& style, double scale);

// The lengths alone times `factor` (above 0), rounded as ScaledStyle rounds them; `pixel` and
// the drawing context kept. A calendar shrunk to fit a board's free band.
Style ScaledLengths(const Style& style, double factor);

}  // namespace morvi
