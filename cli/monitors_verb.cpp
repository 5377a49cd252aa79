// morvi-cli monitors: the monitors as a drop with the wallpaper sees them, so that a layout
// can be checked, or given to compose --monitors as it is.

#include <iostream>

#include "app/local_environment.h"
#include "cli/cli_support.h"
#include "cli/verbs.h"

namespace morvi::cli {

int RunMonitors(const Args& args) {
  if (!args.empty()) {
    const bool help = args.size() == 1 && (args[0] == "--help" || args[0] == "-h");
    (help ? std::cout : std::cerr) << "Usage: morvi-cli monitors\n";
    return help ? 0 : 2;
  }
  const std::unique_ptr<QGuiApplication> app = StartGuiApplication(false);
  const MonitorLayout monitors = DetectMonitors(DesktopEnvironment::FromProcess());
  if (monitors.empty()) {
    std::cerr << "morvi-cli monitors: no monitors found (no display, sway or xrandr)\n";
    return 1;
  }
  for (const Monitor& m : monitors) std::cout << MonitorListText({m}) << '\t' << m.name << '\n';
  return 0;
}

}  // namespace morvi::cli
