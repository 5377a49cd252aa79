#pragma once
// Keeping the calendar current: a daily systemd user timer that runs "morvi-cli refresh", or,
// where there is no systemd user instance, an XDG autostart entry that refreshes at login.
// Nothing runs through a shell: the unit's and the entry's command lines name the program.

#include <filesystem>
#include <string>
#include <vector>

#include "output/desktop_linux.h"

namespace morvi {

inline constexpr const char* kTimerUnitName = "morvi-refresh.timer";
inline constexpr const char* kServiceUnitName = "morvi-refresh.service";
inline constexpr const char* kAutostartName = "morvi-refresh.desktop";
// Runs a program whose path a command line cannot name directly, given as its argument.
inline constexpr const char* kEnvProgram = "/usr/bin/env";

enum class TimerKind { None, Systemd, Autostart };

// What a message can say of a failure beside its first line.
enum class TimerProblem {
  Other,             // nothing more than `reason`'s English
  NoConfigHome,      // neither XDG_CONFIG_HOME nor HOME is set
  ProgramPathUnfit,  // the program's path is relative or holds a control character
  File,              // a file or folder: `writeError` and `system` say why
  Tool,              // systemctl: `tool` says why
};

struct TimerResult {
  bool ok = false;
  TimerKind kind = TimerKind::None;
  std::vector<std::filesystem::path> files;  // written (install) or removed (uninstall)
  std::string reason;                        // when !ok (English, for logs and tests)
  TimerProblem problem = TimerProblem::Other;
  FileWriteError writeError = FileWriteError::Failed;
  SystemFailure system = {};
  ToolFailure tool = {};
};

// $XDG_CONFIG_HOME, or $HOME/.config; empty when neither is set to an absolute folder.
std::filesystem::path ConfigHome(const DesktopEnvironment& env);

// One argument quoted for a systemd command line: always in double quotes, with '\\' and '"'
// escaped, '%' as "%%" and '$' as "$$", so systemd neither splits it nor expands specifiers
// or variables in it.
std::string QuoteSystemdArgument(const std::string& argument);
// One argument quoted for a desktop entry's Exec key (the Exec quoting, then the key's own
// string escaping), with '%' as "%%".
std::string QuoteDesktopExecArgument(const std::string& argument);

// `cli refresh` as a systemd command line. systemd refuses a program path holding '"', '\''
// or '\\' and expands no "$$" in it; such a path goes to kEnvProgram as its argument.
std::string SystemdCommandLine(const std::filesystem::path& cli);
// The same for a desktop entry. GLib looks for a program whose path holds '%' without
// undoing "%%", so such a path goes to kEnvProgram too.
std::string DesktopCommandLine(const std::filesystem::path& cli);

std::string ServiceUnitText(const std::filesystem::path& cli);
std::string TimerUnitText();
std::string AutostartEntryText(const std::filesystem::path& cli);

// Installs the timer for `cli` (an absolute path to morvi-cli, without control characters).
// Tools (systemctl) are run from env's PATH with env's variables, never through a shell.
// One way at a time: installing one removes the other.
TimerResult InstallRefreshTimer(const DesktopEnvironment& env, const std::filesystem::path& cli);
// Removes whichever of the two is installed; ok when nothing was installed either.
TimerResult UninstallRefreshTimer(const DesktopEnvironment& env);

}  // namespace morvi
