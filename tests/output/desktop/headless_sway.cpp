#include "tests/output/desktop/headless_sway.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "output/process_list.h"
#include "output/process_run.h"

namespace morvi::test {
namespace {

constexpr uid_t kNobody = 65534;
constexpr const char* kSystemPath = "/usr/bin:/bin";

std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Why sway cannot run headless here (empty when it can); `dropped`: it would run as nobody.
std::string WhatSwayLacks(bool dropped) {
  if (FindTool("sway", kSystemPath).empty() || FindTool("swaymsg", kSystemPath).empty() ||
      FindTool("swaybg", kSystemPath).empty())
    return "sway, swaymsg or swaybg is not installed (Debian packages sway, swaybg)";
  // What sway shows is read from /proc, which a bare chroot may lack.
  if (!std::filesystem::exists("/proc/self/environ"))
    return "/proc is not mounted, so swaybg's picture cannot be read";
  if (dropped && FindTool("setpriv", kSystemPath).empty())
    return "running as root, and setpriv (util-linux) is missing to run sway as a user";
  // wlroots and swaybg share their pixel buffers through /dev/shm; where the sway user cannot
  // create files there (a chroot that bound /dev without its tmpfs), nothing is ever shown.
  struct stat shm {};
  if (::stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode) ||
      (dropped ? (shm.st_mode & S_IWOTH) == 0 : ::access("/dev/shm", W_OK) != 0))
    return "/dev/shm is not writable for sway's user: it cannot share its pixel buffers here";
  return {};
}

QProcessEnvironment SwayEnvironment(const std::filesystem::path& home,
                                    const std::filesystem::path& runtime) {
  QProcessEnvironment environment;
  environment.insert("PATH", kSystemPath);
  environment.insert("HOME", QString::fromStdString(home.string()));
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
  environment.insert("WLR_BACKENDS", "headless");
  environment.insert("WLR_LIBINPUT_NO_DEVICES", "1");
  environment.insert("WLR_RENDERER", "pixman");
  environment.insert("LANG", "C.UTF-8");
  return environment;
}

// sway's IPC socket once it has made one; empty when sway ended or 10 s went by first.
std::filesystem::path WaitForSocket(QProcess& sway, const std::filesystem::path& runtime) {
  for (int i = 0; i < 100; ++i) {
    std::error_code ec;
    std::filesystem::path socket;
    for (const auto& entry : std::filesystem::directory_iterator(runtime, ec))
      if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) socket = entry.path();
    if (!socket.empty()) return socket;
    if (sway.waitForFinished(100)) break;
  }
  return {};
}

}  // namespace

HeadlessSway::HeadlessSway(const std::filesystem::path& folder, const std::string& configLines) {
  dropped_ = ::geteuid() == 0;
  error_ = WhatSwayLacks(dropped_);
  if (!error_.empty()) return;
  const auto sway = FindTool("sway", kSystemPath);
  const auto setpriv = FindTool("setpriv", kSystemPath);
  runtime_ = folder / "sway-run";
  const std::filesystem::path& runtime = runtime_;
  cwd_ = folder / "sway-cwd";
  std::filesystem::create_directories(runtime);
  std::filesystem::create_directories(cwd_);
  const std::filesystem::path config = folder / "sway-config";
  std::ofstream(config) << "output HEADLESS-1 resolution 640x480\n" << configLines;
  Share(config);
  Share(cwd_);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  if (dropped_ && (::chown(runtime.c_str(), kNobody, kNobody) != 0 ||
                   ::chown(cwd_.c_str(), kNobody, kNobody) != 0)) {
    error_ = "cannot hand the runtime folder to the user nobody";
    return;
  }

  sway_.setProcessEnvironment(SwayEnvironment(cwd_, runtime));
  sway_.setWorkingDirectory(QString::fromStdString(cwd_.string()));
  sway_.setStandardInputFile(QProcess::nullDevice());
  sway_.setStandardOutputFile(QString::fromStdString((folder / "sway.log").string()));
  sway_.setStandardErrorFile(QString::fromStdString((folder / "sway.log").string()));
  QStringList args;
  if (dropped_) {
    sway_.setProgram(QString::fromStdString(setpriv.string()));
    args << "--reuid=65534"
         << "--regid=65534"
         << "--clear-groups"
         << "--" << QString::fromStdString(sway.string());
  } else {
    sway_.setProgram(QString::fromStdString(sway.string()));
  }
  args << "-c" << QString::fromStdString(config.string());
  sway_.setArguments(args);
  sway_.start();
  if (!sway_.waitForStarted(5000)) {
    error_ = "sway could not be started";
    return;
  }
  socket_ = WaitForSocket(sway_, runtime);
  if (socket_.empty()) {
    const std::string log = ReadWhole(folder / "sway.log");
    error_ = "headless sway did not start: " + log.substr(log.size() > 400 ? log.size() - 400 : 0);
  }
}

HeadlessSway::~HeadlessSway() {
  if (sway_.state() == QProcess::NotRunning) return;
  sway_.terminate();
  if (!sway_.waitForFinished(5000)) {
    sway_.kill();
    sway_.waitForFinished(2000);
  }
  for (const Swaybg& swaybg : Swaybgs()) ::kill(static_cast<pid_t>(swaybg.pid), SIGTERM);
}

std::map<std::string, std::string> HeadlessSway::WaylandVars() const {
  std::map<std::string, std::string> vars{{"PATH", kSystemPath},
                                          {"XDG_RUNTIME_DIR", runtime_.string()}};
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(runtime_, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("wayland-", 0) == 0 && entry.is_socket(ec)) vars["WAYLAND_DISPLAY"] = name;
  }
  return vars;
}

std::vector<HeadlessSway::Swaybg> HeadlessSway::Swaybgs() const {
  // sway starts swaybg through a double fork; it is ours by the environment it inherits.
  const std::string runtime = "XDG_RUNTIME_DIR=" + runtime_.string();
  std::vector<Swaybg> found;
  for (const ProcessEntry& process : ProcessesNamed("swaybg")) {
    if (!process.Has(runtime)) continue;
    Swaybg swaybg{process.pid, {}, {}};
    const std::vector<std::string>& args = process.args;
    std::string output;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == "-o") output = args[i + 1];
      if (args[i] != "-i") continue;
      swaybg.pictures.push_back(args[i + 1]);
      swaybg.byOutput[output] = args[i + 1];
    }
    found.push_back(std::move(swaybg));
  }
  return found;
}

std::vector<std::string> HeadlessSway::Backgrounds(const std::string& expected, int waitMs) const {
  std::vector<std::string> pictures;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  do {
    pictures.clear();
    for (const Swaybg& swaybg : Swaybgs())
      pictures.insert(pictures.end(), swaybg.pictures.begin(), swaybg.pictures.end());
    bool shown = !pictures.empty();
    for (const std::string& picture : pictures)
      if (!expected.empty() && picture != expected) shown = false;
    if (shown) return pictures;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < until);
  return pictures;
}

std::map<std::string, std::string> HeadlessSway::BackgroundsByOutput(
    const std::map<std::string, std::string>& expected, int waitMs) const {
  std::map<std::string, std::string> shown;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  do {
    shown.clear();
    for (const Swaybg& swaybg : Swaybgs())
      for (const auto& [output, picture] : swaybg.byOutput) shown[output] = picture;
    if (expected.empty() ? !shown.empty() : shown == expected) return shown;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < until);
  return shown;
}

void HeadlessSway::Share(const std::filesystem::path& path) const {
  if (!dropped_) return;
  using std::filesystem::perms;
  std::error_code ec;
  const bool folder = std::filesystem::is_directory(path, ec);
  std::filesystem::permissions(
      path, perms::others_read | perms::group_read | (folder ? perms::others_exec : perms::none),
      std::filesystem::perm_options::add, ec);
  for (auto p = path.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path())
    std::filesystem::permissions(p, perms::others_exec, std::filesystem::perm_options::add, ec);
}

}  // namespace morvi::test
