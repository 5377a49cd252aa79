#include "output/process_run.h"

#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "compose/qt_path.h"

namespace morvi {

std::filesystem::path FindTool(const std::string& name, const std::string& pathVar) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  std::size_t begin = 0;
  while (begin <= pathVar.size()) {
    std::size_t end = pathVar.find(':', begin);
    if (end == std::string::npos) end = pathVar.size();
    const std::string folder = pathVar.substr(begin, end - begin);
    begin = end + 1;
    if (folder.empty() || folder.front() != '/') continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

ProcessRun RunTool(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& vars,
                   std::chrono::milliseconds timeout) {
  ProcessRun run;
  QProcessEnvironment environment;
  for (const auto& [name, value] : vars)
    environment.insert(QString::fromStdString(name), QString::fromStdString(value));
  QStringList arguments;
  arguments.reserve(static_cast<qsizetype>(args.size()));
  for (const std::string& arg : args) arguments.append(QString::fromStdString(arg));

  QProcess process;
  process.setProgram(ToQString(program));
  process.setArguments(arguments);
  process.setProcessEnvironment(environment);
  process.setStandardInputFile(QProcess::nullDevice());
  // Its own process group, so that a tool that hangs is ended together with what it started.
  process.setChildProcessModifier([] { ::setpgid(0, 0); });
  process.start(QIODevice::ReadOnly);
  if (!process.waitForStarted(static_cast<int>(timeout.count()))) {
    run.err = process.errorString().toStdString();
    return run;
  }
  run.started = true;
  if (!process.waitForFinished(static_cast<int>(timeout.count()))) {
    run.timedOut = true;
    if (const qint64 pid = process.processId(); pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process.kill();
    process.waitForFinished(2000);
  }
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  if (!run.timedOut) {
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
  }
  return run;
}

std::string DescribeFailure(const std::string& tool, const ProcessRun& run) {
  std::string text;
  if (!run.started)
    text = tool + " could not be started";
  else if (run.timedOut)
    text = tool + " did not finish in time and was stopped";
  else if (run.crashed)
    text = tool + " crashed";
  else
    text = tool + " exited with status " + std::to_string(run.exitCode);
  // The first non-blank line of stderr usually says why.
  std::size_t begin = 0;
  while (begin < run.err.size()) {
    std::size_t end = run.err.find('\n', begin);
    if (end == std::string::npos) end = run.err.size();
    std::string line = run.err.substr(begin, end - begin);
    begin = end + 1;
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    const auto last = line.find_last_not_of(" \t\r");
    text += ": " + line.substr(first, last - first + 1);
    break;
  }
  return text;
}

}  // namespace morvi
