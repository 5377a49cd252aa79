// morvi-cli install-timer / uninstall-timer: the daily refresh as a systemd user timer, or an
// autostart entry where there is no systemd user instance.

#include <iostream>
#include <string>

#include "app/app_paths.h"
#include "app/failure_text.h"
#include "app/messages.h"
#include "cli/cli_support.h"
#include "cli/option_table.h"
#include "cli/refresh_timer.h"
#include "cli/verbs.h"

namespace morvi::cli {
namespace {

void PrintFiles(std::ostream& out, const TimerResult& result) {
  for (const auto& file : result.files) out << "  " << file.string() << '\n';
}

// Why the timer was not installed or removed, each line ended; nothing when nothing more is
// known than the first line.
std::string TimerFailureText(const TimerResult& result) {
  std::string text;
  switch (result.problem) {
    case TimerProblem::NoConfigHome:
      text = messages::kNoConfigHome;
      break;
    case TimerProblem::ProgramPathUnfit:
      text = messages::kProgramPathUnfit;
      break;
    case TimerProblem::File:
      text = messages::WriteFailureText(result.writeError, result.system);
      break;
    case TimerProblem::Tool:
      text = Plain(ToolFailureText(result.tool));
      break;
    case TimerProblem::Other:
      break;
  }
  return text.empty() ? text : text + '\n';
}

}  // namespace

int RunInstallTimer(const Args& args) {
  if (const std::optional<int> exit = StartPlainVerb(
          "install-timer",
          "Runs morvi-cli refresh every day: a systemd user timer, or without a systemd user\n"
          "instance an autostart entry that runs it at every login. Prints the files written.\n",
          args))
    return *exit;
  const TimerResult result =
      InstallRefreshTimer(DesktopEnvironment::FromProcess(), ExecutablePath());
  if (!result.ok) {
    std::cerr << "morvi-cli install-timer: " << messages::kTimerInstallFailed << '\n'
              << TimerFailureText(result);
    return 1;
  }
  std::cout << (result.kind == TimerKind::Systemd ? messages::kTimerInstalled
                                                  : messages::kAutostartInstalled)
            << '\n';
  PrintFiles(std::cout, result);
  return 0;
}

int RunUninstallTimer(const Args& args) {
  if (const std::optional<int> exit =
          StartPlainVerb("uninstall-timer", "Removes what install-timer installed.\n", args))
    return *exit;
  const TimerResult result = UninstallRefreshTimer(DesktopEnvironment::FromProcess());
  if (!result.ok) {
    std::cerr << "morvi-cli uninstall-timer: " << messages::kTimerUninstallFailed << '\n'
              << TimerFailureText(result);
    return 1;
  }
  std::cout << (result.kind == TimerKind::None ? messages::kTimerNotInstalled
                                               : messages::kTimerUninstalled)
            << '\n';
  PrintFiles(std::cout, result);
  return 0;
}

}  // namespace morvi::cli
