#pragma once
// The monitors as the desktop itself lists them, where Qt's screens are not enough: sway's
// outputs (Qt on Wayland knows only logical sizes and no positions) and XRandR's monitors
// (for morvi-cli, which runs without a display connection of its own).

#include <string_view>

#include "compose/monitor_layout.h"
#include "output/desktop_linux.h"

namespace morvi {

// `swaymsg -t get_outputs -r`: the active outputs in physical px (each its mode's size, turned
// by its transform; placed by PhysicalLayout), the one at the desktop's origin first. Empty for
// text that is not sway's list.
MonitorLayout ParseSwayOutputs(std::string_view json);

// The desktop's monitors, primary first: sway's outputs when env names a sway socket, else
// `xrandr --listmonitors` when it names an X display; empty when neither answers.
MonitorLayout DesktopMonitors(const DesktopEnvironment& env);

}  // namespace morvi
