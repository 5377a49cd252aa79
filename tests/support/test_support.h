#pragma once
// Small helpers shared by the tests: temporary folders and whole-file I/O.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A test of what only POSIX has (mode bits, symbolic links a user may make, a folder's write
// permission), skipped on Windows with the reason.
#ifdef _WIN32
#define MORVI_POSIX_ONLY(why) GTEST_SKIP() << "not on Windows: " why
#else
#define MORVI_POSIX_ONLY(why) static_cast<void>(0)
#endif

namespace morvi::test {

// How long a case may run before it counts as hung: far beyond any run, also under the
// sanitizers on two busy cores, and below the 60 s a hung fake tool sleeps. A test never
// times speed; bench/ measures it.
inline constexpr std::chrono::seconds kHangDeadline{30};

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& file, std::string_view bytes);
// The names in `folder`, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);
std::string ReadFile(const std::filesystem::path& file);

// The source tree's data/ folder and a fixture folder under tests/.
std::filesystem::path SourceDataDir();
std::filesystem::path FixturePath(std::string_view relative);  // tests/<relative>
std::filesystem::path BinDir();  // where the executables and the copied data/ lie
// A program built beside the tests, by its name without the platform's suffix.
std::filesystem::path BinProgram(std::string_view name);

// The calls a fake tool recorded: each argument ends with NUL, each call with 0x1E.
std::vector<std::vector<std::string>> ReadToolCalls(const std::filesystem::path& file);

// What a program run printed and how it ended.
struct ProgramRun {
  int exitCode = -1;  // -1 when it could not start or was ended by a signal
  std::string out;
  std::string err;
};

// Runs `exe` with `args` (no shell), standard input from /dev/null, this process's environment
// plus `env` entries ("NAME=value" sets, a bare "NAME" unsets), in `workingDir` when given, and
// waits for it (killing it after 120 s).
ProgramRun RunProgram(const std::filesystem::path& exe, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {},
                      const std::filesystem::path& workingDir = {});

// The folder of `settingsFile` locked as another Morvi run would lock it (flock on a
// descriptor of its own), until Release() or the end of the scope.
class ForeignStateLock {
 public:
  explicit ForeignStateLock(const std::filesystem::path& settingsFile);
  ~ForeignStateLock() { Release(); }
  ForeignStateLock(const ForeignStateLock&) = delete;
  ForeignStateLock& operator=(const ForeignStateLock&) = delete;
  bool held() const { return fd_ >= 0; }
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace morvi::test
