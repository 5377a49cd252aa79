#include "cli/refresh_timer.h"

#include <chrono>
#include <system_error>

#include "files/atomic_file.h"
#include "output/process_run.h"

namespace morvi {
namespace {

using std::filesystem::path;
constexpr std::chrono::seconds kSystemctlTimeout{20};

struct Places {
  path units;  // $XDG_CONFIG_HOME/systemd/user
  path service;
  path timer;
  path wantsLink;  // what "systemctl enable" makes
  path autostart;  // $XDG_CONFIG_HOME/autostart/morvi-refresh.desktop
};

Places PlacesIn(const path& config) {
  Places p;
  p.units = config / "systemd" / "user";
  p.service = p.units / kServiceUnitName;
  p.timer = p.units / kTimerUnitName;
  p.wantsLink = p.units / "timers.target.wants" / kTimerUnitName;
  p.autostart = config / "autostart" / kAutostartName;
  return p;
}

bool Exists(const path& file) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

bool FileFailed(TimerResult& result, const path& at, const std::error_code& ec) {
  result.reason = at.string() + ": " + ec.message();
  result.problem = TimerProblem::File;
  result.system = {at.string(), ec.value()};
  return false;
}

bool WriteWhole(const path& file, const std::string& text, TimerResult& result) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return FileFailed(result, file.parent_path(), ec);
  const WriteResult written = WriteFileAtomically(file, text);
  if (!written.ok) {
    result.reason = file.string() + ": " + written.reason;
    result.problem = TimerProblem::File;
    result.writeError = written.error;
    result.system = written.system;
  }
  return written.ok;
}

bool RemoveIfThere(const path& file, std::vector<path>& removed, TimerResult& result) {
  if (!Exists(file)) return true;
  std::error_code ec;
  if (!std::filesystem::remove(file, ec) || ec) return FileFailed(result, file, ec);
  removed.push_back(file);
  return true;
}

// The two units and the link that enabled the timer. Without a reachable user manager the
// link is all that would start the timer next time, so it goes with the files.
bool RemoveUnits(const Places& p, std::vector<path>& removed, TimerResult& result) {
  return RemoveIfThere(p.wantsLink, removed, result) && RemoveIfThere(p.timer, removed, result) &&
         RemoveIfThere(p.service, removed, result);
}

struct Systemctl {
  path program;
  const DesktopEnvironment& env;
  ProcessRun Run(std::vector<std::string> args) const {
    args.insert(args.begin(), "--user");
    return RunTool(program, args, env.vars, kSystemctlTimeout);
  }
  // A reachable systemd user manager answers "show-environment".
  bool HasUserManager() const { return !program.empty() && Run({"show-environment"}).Succeeded(); }
};

bool HasControlCharacter(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

}  // namespace

path ConfigHome(const DesktopEnvironment& env) {
  const path xdg = env.Get("XDG_CONFIG_HOME");
  if (xdg.is_absolute()) return xdg;
  const path home = env.Get("HOME");
  if (home.is_absolute()) return home / ".config";
  return {};
}

std::string QuoteSystemdArgument(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '\\' || c == '"') quoted += '\\';
    if (c == '%') quoted += '%';  // %% is a literal percent sign
    if (c == '$') quoted += '$';  // $$ is a literal dollar sign
    quoted += c;
  }
  return quoted + "\"";
}

std::string QuoteDesktopExecArgument(const std::string& argument) {
  // First the Exec quoting ('"', '`', '$' and '\\' take a backslash), then the key's string
  // escaping, which doubles every backslash; a literal '%' is "%%".
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
    if (c == '%') quoted += '%';
    if (c == '\\')
      quoted += "\\\\";
    else
      quoted += c;
  }
  return quoted + "\"";
}

std::string SystemdCommandLine(const path& cli) {
  const std::string program = cli.string();
  const bool direct = program.find_first_of("\"'\\$") == std::string::npos;
  return (direct ? "" : std::string(kEnvProgram) + " ") + QuoteSystemdArgument(program) +
         " refresh";
}

std::string DesktopCommandLine(const path& cli) {
  const std::string program = cli.string();
  const bool direct = program.find('%') == std::string::npos;
  return (direct ? "" : std::string(kEnvProgram) + " ") + QuoteDesktopExecArgument(program) +
         " refresh";
}

std::string ServiceUnitText(const path& cli) {
  // Once the program is gone (the package removed), the daily run is skipped instead of
  // failing every day. A condition's path is taken as it stands, only %% is a percent sign.
  std::string condition;
  for (char c : cli.string()) {
    if (c == '%') condition += '%';
    condition += c;
  }
  return "[Unit]\n"
         "Description=Morvi: redraw the calendar picture when the month has changed\n"
         "ConditionFileIsExecutable=" +
         condition +
         "\n"
         "\n"
         "[Service]\n"
         "Type=oneshot\n"
         "ExecStart=" +
         SystemdCommandLine(cli) + "\n";
}

std::string TimerUnitText() {
  return "[Unit]\n"
         "Description=Morvi: daily check of the calendar picture\n"
         "\n"
         "[Timer]\n"
         "OnCalendar=daily\n"
         "Persistent=true\n"
         "# Also shortly after login: a run caught up at the start of the user's manager may\n"
         "# come before the desktop can take a wallpaper, and is then tried again.\n"
         "OnStartupSec=2min\n"
         "\n"
         "[Install]\n"
         "WantedBy=timers.target\n";
}

std::string AutostartEntryText(const path& cli) {
  std::string tryExec;  // a string value: only the backslash needs its escape
  for (char c : cli.string()) {
    if (c == '\\') tryExec += '\\';
    tryExec += c;
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Morvi calendar refresh\n"
         "Name[ja]=Morvi カレンダーの更新\n"
         "Comment=Redraws the calendar picture when the month has changed\n"
         "Comment[ja]=月が変わったらカレンダー画像を描き直します\n"
         "Exec=" +
         DesktopCommandLine(cli) +
         "\n"
         // Without the program the entry is left out at login.
         "TryExec=" +
         tryExec +
         "\n"
         "NoDisplay=true\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

TimerResult InstallRefreshTimer(const DesktopEnvironment& env, const path& cli) {
  TimerResult result;
  const path config = ConfigHome(env);
  if (config.empty()) {
    result.reason = "neither XDG_CONFIG_HOME nor HOME is set";
    result.problem = TimerProblem::NoConfigHome;
    return result;
  }
  if (!cli.is_absolute()) {
    result.reason = "not an absolute path: " + cli.string();
    result.problem = TimerProblem::ProgramPathUnfit;
    return result;
  }
  // A line break would end the command line and start a line of its own.
  if (HasControlCharacter(cli.string())) {
    result.reason = "the program's path holds a control character: " + cli.string();
    result.problem = TimerProblem::ProgramPathUnfit;
    return result;
  }
  const Places places = PlacesIn(config);
  const Systemctl systemctl{FindTool("systemctl", env.Get("PATH")), env};
  std::vector<path> removed;

  if (systemctl.HasUserManager()) {
    result.kind = TimerKind::Systemd;
    if (!WriteWhole(places.service, ServiceUnitText(cli), result) ||
        !WriteWhole(places.timer, TimerUnitText(), result))
      return result;
    result.files = {places.service, places.timer};
    const ProcessRun reload = systemctl.Run({"daemon-reload"});
    const ProcessRun enable =
        reload.Succeeded() ? systemctl.Run({"enable", "--now", kTimerUnitName}) : reload;
    if (!enable.Succeeded()) {
      result.tool = DescribeFailure("systemctl", enable);
      result.reason = result.tool.English();
      result.problem = TimerProblem::Tool;
      TimerResult ignored;
      RemoveUnits(places, removed, ignored);
      result.files.clear();
      return result;
    }
    // One way at a time: an autostart entry from an earlier install would refresh twice.
    result.ok = RemoveIfThere(places.autostart, removed, result);
    return result;
  }

  result.kind = TimerKind::Autostart;
  if (!WriteWhole(places.autostart, AutostartEntryText(cli), result)) return result;
  result.files = {places.autostart};
  // Units from an install with a user manager cannot be disabled now; without their files
  // and link a manager that comes back later starts nothing.
  result.ok = RemoveUnits(places, removed, result);
  return result;
}

TimerResult UninstallRefreshTimer(const DesktopEnvironment& env) {
  TimerResult result;
  const path config = ConfigHome(env);
  if (config.empty()) {
    result.reason = "neither XDG_CONFIG_HOME nor HOME is set";
    result.problem = TimerProblem::NoConfigHome;
    return result;
  }
  const Places places = PlacesIn(config);
  if (Exists(places.timer) || Exists(places.service) || Exists(places.wantsLink)) {
    result.kind = TimerKind::Systemd;
    const Systemctl systemctl{FindTool("systemctl", env.Get("PATH")), env};
    // The timer may be installed while no user manager runs now; the files still go.
    const bool manager = systemctl.HasUserManager();
    if (manager) systemctl.Run({"disable", "--now", kTimerUnitName});
    if (!RemoveUnits(places, result.files, result)) return result;
    if (manager) systemctl.Run({"daemon-reload"});
  }
  if (Exists(places.autostart)) {
    if (result.kind == TimerKind::None) result.kind = TimerKind::Autostart;
    if (!RemoveIfThere(places.autostart, result.files, result)) return result;
  }
  result.ok = true;
  return result;
}

}  // namespace morvi
