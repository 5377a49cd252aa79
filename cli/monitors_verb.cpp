// morvi-cli monitors: the monitors as a drop with the wallpaper sees them, so that a layout
// can be checked, or given to compose --monitors as it is.

#include <iostream>

#include "cli/cli_platform.h"
#include "cli/cli_support.h"
#include "cli/option_table.h"
#include "cli/verbs.h"

namespace morvi::cli {

int RunMonitors(const Args& args) {
  if (const std::optional<int> exit = StartPlainVerb(
          "monitors",
          "Prints the monitors a wallpaper drop makes pictures for, the primary first, as\n"
          "WxH+X+Y[@SCALE]<TAB>name in physical pixels (the form compose --monitors takes;\n"
          "the scale, when not 1, is the one the calendar is drawn at).\n",
          args))
    return *exit;
  const std::shared_ptr<void> drawing = StartDrawing(false);
  const MonitorLayout monitors = ConnectedMonitors();
  if (monitors.empty()) {
    std::cerr << "morvi-cli monitors: no monitors found (" << kMonitorSources << ")\n";
    return 1;
  }
  for (const Monitor& m : monitors) std::cout << MonitorListText({m}) << '\t' << m.name << '\n';
  return 0;
}

}  // namespace morvi::cli
