// morvi-cli install-timer / uninstall-timer on Windows: the daily refresh as a task of the
// user's own in Task Scheduler, or a value under the user's Run key where there is none.

#include <iostream>
#include <string>

#include "app/app_paths.h"
#include "app/messages.h"
#include "cli/option_table.h"
#include "cli/verbs.h"
#include "windows/refresh_task_win.h"

namespace morvi::cli {

int RunInstallTimer(const Args& args) {
  if (const std::optional<int> exit = StartPlainVerb(
          "install-timer",
          "Runs morvi-cli refresh every day and at every login: a task of the user's own in\n"
          "Task Scheduler, or where the scheduler cannot be had a value under the user's Run\n"
          "key that runs it at every login.\n",
          args))
    return *exit;
  const WindowsRefreshResult result = InstallWindowsRefresh(ExecutablePath());
  if (!result.ok) {
    std::cerr << "morvi-cli install-timer: " << messages::kTimerInstallFailed << '\n'
              << result.reason << '\n';
    return 1;
  }
  std::cout << (result.kind == WindowsRefreshKind::Scheduler ? messages::kTimerInstalled
                                                             : messages::kAutostartInstalled)
            << '\n';
  return 0;
}

int RunUninstallTimer(const Args& args) {
  if (const std::optional<int> exit =
          StartPlainVerb("uninstall-timer", "Removes what install-timer installed.\n", args))
    return *exit;
  const WindowsRefreshKind before = InstalledWindowsRefresh();
  const WindowsRefreshResult result = UninstallWindowsRefresh();
  if (!result.ok) {
    std::cerr << "morvi-cli uninstall-timer: " << messages::kTimerUninstallFailed << '\n'
              << result.reason << '\n';
    return 1;
  }
  std::cout << (before == WindowsRefreshKind::None ? messages::kTimerNotInstalled
                                                   : messages::kTimerUninstalled)
            << '\n';
  return 0;
}

}  // namespace morvi::cli
