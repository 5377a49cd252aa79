#include "output/process_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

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

namespace {

// A pipe whose ends are not inherited by anything else started meanwhile.
bool MakePipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC) == 0; }

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// What posix_spawn needs to run `program`: its name and every argument and variable as the
// bytes they are (a name need not be UTF-8), in buffers that outlive the call.
struct ByteStrings {
  std::vector<std::string> text;
  std::vector<char*> pointers;
  char** Get() {
    pointers.clear();
    for (std::string& t : text) pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers.data();
  }
};

// Starts the tool with standard input on /dev/null and its output into `out` and `err`, in a
// process group of its own (so that a tool that hangs is ended together with what it
// started), with no blocked signals and the default action for those Morvi ignores (SIGPIPE,
// SIGXFSZ). 0 or the error number.
int Spawn(pid_t* pid, ByteStrings& argv, ByteStrings& envp, int out, int err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD})
    sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int spawned =
      ::posix_spawn(pid, argv.text.front().c_str(), &actions, &attributes, argv.Get(), envp.Get());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return spawned;
}

// Reads what is there on `fd` into `into`: one read, or (`all`) until it would block; the
// end of the pipe closes it.
void Drain(int& fd, std::string& into, bool all) {
  char buffer[65536];
  while (fd >= 0) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) CloseFd(fd);
    if (n <= 0) return;
    into.append(buffer, static_cast<std::size_t>(n));
    if (!all) return;
  }
}

// Waits for the tool until the deadline, reading its output meanwhile; its status, or nullopt
// when it was still running then. Its end wakes the wait through a pidfd, or where there is
// none every 20 ms.
std::optional<int> WaitReading(pid_t pid, int fds[2], ProcessRun& run,
                               std::chrono::steady_clock::time_point deadline) {
  int exitFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  std::optional<int> ended;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = status;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd polled[3] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}, {exitFd, POLLIN, 0}};
    const long long slice = exitFd >= 0 ? 1 << 30 : 20;
    if (::poll(polled, 3, static_cast<int>(std::min<long long>(left.count(), slice))) < 0 &&
        errno != EINTR)
      break;
    if (polled[0].revents) Drain(fds[0], run.out, false);
    if (polled[1].revents) Drain(fds[1], run.err, false);
  }
  CloseFd(exitFd);
  return ended;
}

}  // namespace

ProcessRun RunTool(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& vars,
                   std::chrono::milliseconds timeout) {
  ProcessRun run;
  ByteStrings argv, envp;
  argv.text.push_back(program.string());
  argv.text.insert(argv.text.end(), args.begin(), args.end());
  for (const auto& [name, value] : vars) envp.text.push_back(name + "=" + value);

  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (!MakePipe(out) || !MakePipe(err)) {
    run.err = std::string("cannot make a pipe: ") + std::strerror(errno);
    for (int* fd : {&out[0], &out[1], &err[0], &err[1]}) CloseFd(*fd);
    return run;
  }
  pid_t pid = -1;
  const int spawned = Spawn(&pid, argv, envp, out[1], err[1]);
  CloseFd(out[1]);
  CloseFd(err[1]);
  int fds[2] = {out[0], err[0]};
  if (spawned != 0) {
    run.err = std::strerror(spawned);
  } else {
    run.started = true;
    const std::optional<int> status =
        WaitReading(pid, fds, run, std::chrono::steady_clock::now() + timeout);
    if (!status) {
      run.timedOut = true;
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    } else {
      // What it wrote before it ended, without waiting for what it left running: that may
      // hold the pipes open.
      for (int& fd : fds) {
        if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        Drain(fd, &fd == &fds[0] ? run.out : run.err, true);
      }
      run.crashed = WIFSIGNALED(*status);
      run.exitCode = WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }
  }
  for (int& fd : fds) CloseFd(fd);
  return run;
}

ToolFailure DescribeFailure(const std::string& tool, const ProcessRun& run) {
  ToolFailure failure;
  failure.tools = {tool};
  if (!run.started)
    failure.how = ToolFailure::How::NotStarted;
  else if (run.timedOut)
    failure.how = ToolFailure::How::TimedOut;
  else if (run.crashed)
    failure.how = ToolFailure::How::Crashed;
  else
    failure.how = ToolFailure::How::Exited;
  failure.exitCode = run.exitCode;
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
    failure.said = line.substr(first, last - first + 1);
    break;
  }
  return failure;
}

}  // namespace morvi
