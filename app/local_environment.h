#pragma once
// What the window and morvi-cli take from the Linux desktop they run on: its screens.

#include <QSize>
#include <string>

#include "compose/monitor_layout.h"
#include "output/desktop_linux.h"

namespace morvi {

// The primary screen's size in physical pixels (device-independent size × pixel ratio);
// 1920 × 1080 when there is no real screen (no display, or the offscreen platform).
QSize PhysicalScreenSize();

// Qt's screens in physical pixels, the primary first; whatever the platform plugin reports.
MonitorLayout QtScreenMonitors();

// The connected monitors in physical pixels, the primary first, mirrors left out: sway's
// outputs when `env` names a sway socket (Qt on Wayland sees logical sizes only); else Qt's
// screens, each scaled by its device pixel ratio, when a real display is open; else the
// desktop's own list (XRandR's monitors). Empty when none of them tells.
MonitorLayout DetectMonitors(const DesktopEnvironment& env);

}  // namespace morvi
