#include "tests/output/desktop/desktop_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wordexp.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "output/process_run.h"

namespace morvi::test {

FakeDesktop::FakeDesktop(const std::string& awkward, const std::string& homeName)
    : homeName_(homeName) {
  for (const char* sub : {".config", ".local/share", ".cache"})
    std::filesystem::create_directories(home() / sub);
  for (const char* sub : {"run", "bin", "fake"}) std::filesystem::create_directories(dir_ / sub);
  std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  dataFolder_ = home() / ".local" / "share" / awkward / "morvi";
  std::filesystem::create_directories(dataFolder_);
  picture_ = dir_ / awkward / "-morvi.bmp";
  std::filesystem::create_directories(picture_.parent_path());
  WriteSmallBmp(picture_);
}

DesktopEnvironment FakeDesktop::Env(const std::string& desktop,
                                    const std::string& extraPath) const {
  DesktopEnvironment env;
  env.vars["HOME"] = home().string();
  env.vars["XDG_CONFIG_HOME"] = (home() / ".config").string();
  env.vars["XDG_DATA_HOME"] = (home() / ".local" / "share").string();
  env.vars["XDG_CACHE_HOME"] = (home() / ".cache").string();
  env.vars["XDG_RUNTIME_DIR"] = (dir_ / "run").string();
  env.vars["PATH"] = fakeBin().string() + (extraPath.empty() ? "" : ":" + extraPath);
  env.vars["MORVI_FAKE_DIR"] = fakeDir().string();
  env.vars["DBUS_SESSION_BUS_ADDRESS"] = "disabled:";
  env.vars["LANG"] = "C.UTF-8";
  if (!desktop.empty()) env.vars["MORVI_DESKTOP"] = desktop;
  env.dataFolder = dataFolder_;
  env.toolTimeout = std::chrono::milliseconds(5000);
  return env;
}

DesktopEnvironment WithHomeOf(DesktopEnvironment env, const FakeDesktop& desk) {
  const DesktopEnvironment own = desk.Env("");
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    env.vars[name] = own.vars.at(name);
  env.dataFolder = own.dataFolder;
  return env;
}

void FakeDesktop::AddFake(const std::string& tool) const {
  const auto link = fakeBin() / tool;
  if (!std::filesystem::exists(link))
    std::filesystem::create_symlink(FixturePath("output/desktop/fake_tool.sh"), link);
}

void FakeDesktop::SetExit(const std::string& tool, int status) const {
  WriteFile(fakeDir() / (tool + ".exit"), std::to_string(status));
}
void FakeDesktop::SetStderr(const std::string& tool, const std::string& text) const {
  WriteFile(fakeDir() / (tool + ".stderr"), text);
}
void FakeDesktop::SetStdout(const std::string& tool, const std::string& text) const {
  WriteFile(fakeDir() / (tool + ".stdout"), text);
}
void FakeDesktop::SetHang(const std::string& tool) const {
  WriteFile(fakeDir() / (tool + ".hang"), "");
}

std::vector<std::vector<std::string>> FakeDesktop::Calls(const std::string& tool) const {
  std::vector<std::vector<std::string>> calls;
  const auto file = fakeDir() / (tool + ".calls");
  if (!std::filesystem::exists(file)) return calls;
  const std::string text = ReadFile(file);
  std::vector<std::string> args;
  std::string arg;
  for (char c : text) {
    if (c == '\036') {
      calls.push_back(args);
      args.clear();
    } else if (c == '\0') {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += c;
    }
  }
  return calls;
}

std::vector<std::filesystem::path> FakeDesktop::Copies() const {
  std::vector<std::filesystem::path> copies;
  if (!std::filesystem::exists(wallpaperFolder())) return copies;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(wallpaperFolder()))
    if (!entry.is_directory()) copies.push_back(entry.path());
  std::sort(copies.begin(), copies.end());
  return copies;
}

std::string UnquoteGVariant(std::string literal) {
  while (!literal.empty() && (literal.back() == '\n' || literal.back() == ' ')) literal.pop_back();
  if (literal.size() < 2) return {};
  const char quote = literal.front();
  if ((quote != '\'' && quote != '"') || literal.back() != quote) return {};
  std::string text;
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    char c = literal[i];
    if (c == '\\' && i + 2 < literal.size()) c = literal[++i];
    text += c;
  }
  return text;
}

namespace {

// Whether sway's command parser keeps `argument` one word of one command: ';' and ',' end a
// command, blanks a word, unless quoted or behind a backslash.
bool OneSwayWord(const std::string& argument) {
  bool inDouble = false, inSingle = false, escaped = false;
  for (char c : argument) {
    if (escaped) {
      escaped = false;
      continue;
    }
    if (c == '\\')
      escaped = true;
    else if (c == '"' && !inSingle)
      inDouble = !inDouble;
    else if (c == '\'' && !inDouble)
      inSingle = !inSingle;
    else if (!inDouble && !inSingle &&
             (c == ';' || c == ',' || std::isspace(static_cast<unsigned char>(c))))
      return false;
  }
  return !inDouble && !inSingle;
}

// A word that starts with a quote loses its unescaped quotes; backslashes stay.
std::string WithoutSwayQuotes(const std::string& argument) {
  if (argument.empty() || (argument.front() != '"' && argument.front() != '\'')) return argument;
  std::string word;
  bool inDouble = false, inSingle = false, escaped = false;
  for (char c : argument) {
    if (c == '\'' && !inDouble && !escaped) {
      inSingle = !inSingle;
      continue;
    }
    if (c == '"' && !inSingle && !escaped) {
      inDouble = !inDouble;
      continue;
    }
    escaped = c == '\\' ? !escaped : false;
    word += c;
  }
  return word;
}

}  // namespace

std::string SwayParsedPath(const std::string& argument) {
  if (!OneSwayWord(argument)) return {};
  std::string word = WithoutSwayQuotes(argument);
  // Runs of blanks become "\ " before the shell expansion.
  for (std::size_t at; (at = word.find("  ")) != std::string::npos;) word.insert(at + 1, "\\");
  wordexp_t words{};
  if (wordexp(word.c_str(), &words, WRDE_NOCMD) != 0) return {};
  std::string path;
  if (words.we_wordc == 1) path = words.we_wordv[0];
  wordfree(&words);
  return path;
}

namespace {

// The system's .service file that starts `name`: the file named after it, else any whose
// Name= line names it. Empty when none is installed.
std::filesystem::path SystemServiceFile(const std::string& name) {
  for (const char* folder : {"/usr/local/share/dbus-1/services", "/usr/share/dbus-1/services"}) {
    const std::filesystem::path named = std::filesystem::path(folder) / (name + ".service");
    if (std::filesystem::is_regular_file(named)) return named;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);)
        if (line == "Name=" + name) return entry.path();
    }
  }
  return {};
}

}  // namespace

bool PrivateSessionBus::Configure(const std::vector<std::string>& services) {
  const std::filesystem::path folder = dir_ / "services";
  std::filesystem::create_directories(folder);
  for (const std::string& name : services) {
    const std::filesystem::path file = SystemServiceFile(name);
    if (file.empty()) {
      error_ = "no D-Bus service file starts " + name;
      return false;
    }
    std::filesystem::copy_file(file, folder / (name + ".service"));
  }
  // The session bus of dbus's own session.conf, but for the one service folder, and without
  // its includes (session.d, session-local.conf), which the machine may have added to.
  WriteFile(dir_ / "session.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <keep_umask/>\n"
            "  <listen>unix:tmpdir=/tmp</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <servicedir>" +
                folder.string() +
                "</servicedir>\n"
                "  <policy context=\"default\">\n"
                "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                "    <allow eavesdrop=\"true\"/>\n"
                "    <allow own=\"*\"/>\n"
                "  </policy>\n"
                "</busconfig>\n");
  return true;
}

PrivateSessionBus::PrivateSessionBus(const std::map<std::string, std::string>& vars,
                                     const std::vector<std::string>& services)
    : vars_(vars) {
  const auto program = FindTool("dbus-daemon", "/usr/bin:/bin");
  if (program.empty()) {
    error_ = "dbus-daemon is not installed (Debian package dbus-daemon)";
    return;
  }
  if (!Configure(services)) return;
  if (!Start(program)) {
    error_ = "dbus-daemon could not be started";
    return;
  }
  address_ = ReadAddress();
  if (address_.empty()) error_ = "dbus-daemon gave no address";
  vars_["DBUS_SESSION_BUS_ADDRESS"] = address_;
}

// Standard input from /dev/null, standard output into a pipe of ours, standard error
// dropped; the arguments and every variable as their bytes.
bool PrivateSessionBus::Start(const std::filesystem::path& program) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return false;
  std::vector<std::string> args{program.string(),
                                "--config-file=" + (dir_ / "session.conf").string(), "--nofork",
                                "--nopidfile", "--print-address=1"};
  std::vector<std::string> entries;
  for (const auto& [name, value] : vars_) entries.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  for (std::string& e : entries) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Every signal at its default and none blocked, whatever this process has set up.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int spawned =
      posix_spawn(&daemon_, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  output_ = pipe[0];
  if (spawned != 0) daemon_ = -1;
  return spawned == 0;
}

// The first line it prints; a deadline of 10 s only catches a daemon that hangs.
std::string PrivateSessionBus::ReadAddress() {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{output_, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t got = ::read(output_, buffer, sizeof buffer);
    if (got <= 0) break;
    line.append(buffer, static_cast<std::size_t>(got));
  }
  const std::size_t end = line.find('\n');
  return end == std::string::npos ? std::string() : line.substr(0, end);
}

PrivateSessionBus::~PrivateSessionBus() {
  if (daemon_ > 0) {
    ::kill(daemon_, SIGKILL);
    int status = 0;
    ::waitpid(daemon_, &status, 0);
  }
  if (output_ >= 0) ::close(output_);
}

void PrivateSessionBus::StopService(const std::string& name) {
  if (!running()) return;
  const ProcessRun run = RunTool(
      FindTool("dbus-send", "/usr/bin:/bin"),
      {"--session", "--print-reply=literal", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
       "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + name},
      vars_, std::chrono::milliseconds(5000));
  if (!run.Succeeded()) return;  // not running
  const auto space = run.out.find_last_of(' ');
  const pid_t pid = static_cast<pid_t>(std::stol(run.out.substr(space + 1)));
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // Gone, or a zombie the bus has not reaped yet: it writes nothing more either way.
  const auto alive = [pid] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
  };
  for (int i = 0; i < 500 && alive(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Until the bus has seen it go: a call made before would go to the dead connection and fail,
  // instead of starting the service afresh. A deadline of 5 s, as for the process.
  const auto owned = [&] {
    const ProcessRun has =
        RunTool(FindTool("dbus-send", "/usr/bin:/bin"),
                {"--session", "--print-reply=literal", "--dest=org.freedesktop.DBus",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name},
                vars_, std::chrono::milliseconds(5000));
    return has.Succeeded() && has.out.find("true") != std::string::npos;
  };
  for (int i = 0; i < 500 && owned(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void WriteSmallBmp(const std::filesystem::path& file, int seed) {
  QImage image(4, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      image.setPixel(x, y, qRgb((x * 60 + seed * 7) % 256, (y * 80 + seed * 13) % 256, seed % 256));
  // Encoded in memory and written by its bytes: the name need not be UTF-8.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "BMP"))
    throw std::runtime_error("cannot encode a BMP for " + file.string());
  WriteFile(file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void EndProcess(QProcess& process, int patienceMs) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (process.waitForFinished(patienceMs)) return;
  process.kill();
  process.waitForFinished(patienceMs);
}

}  // namespace morvi::test
