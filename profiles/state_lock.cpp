#include "profiles/state_lock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "files/path_text.h"
#include "profiles/folder_lock.h"

namespace morvi {
namespace {

// The lock belongs to an open file: a second open of the same folder in this process would
// wait for itself. So one handle per folder while it is held, counted.
struct Held {
  FolderLockHandle handle = kNoFolderLock;
  int depth = 0;
  std::thread::id owner;
};

std::mutex& TableMutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<std::string, Held>& Table() {
  static std::map<std::string, Held> table;
  return table;
}

std::atomic<std::chrono::milliseconds::rep>& Patience() {
  static std::atomic<std::chrono::milliseconds::rep> patience{60'000};
  return patience;
}

}  // namespace

void SetStateLockPatience(std::chrono::milliseconds wait) { Patience() = wait.count(); }

std::chrono::milliseconds StateLockPatience() { return std::chrono::milliseconds(Patience()); }

std::filesystem::path StateLockFolder(const std::filesystem::path& settingsFile) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(settingsFile, ec);
  return (ec ? settingsFile : absolute).lexically_normal().parent_path();
}

// Under the table's lock, so that threads of this process take turns.
bool StateLock::TryAcquire(const std::string& key, const std::filesystem::path& folder,
                           bool createFolder, StateLock& lock) {
  std::lock_guard<std::mutex> guard(TableMutex());
  Held& held = Table()[key];
  if (held.depth > 0 && held.owner == std::this_thread::get_id()) {
    ++held.depth;
    lock.key_ = key;
    return true;
  }
  if (held.depth > 0) return false;
  int error = 0;
  if (held.handle == kNoFolderLock) {
    std::error_code ec;
    if (createFolder) std::filesystem::create_directories(folder, ec);
    held.handle = OpenFolderLock(folder, error);
    if (held.handle == kNoFolderLock) {
      lock.reason_ = "cannot open " + key + " to lock it: " + std::strerror(error);
      Table().erase(key);
      return true;
    }
  }
  const FolderLockTry tried = TryLockFolder(held.handle, error);
  if (tried == FolderLockTry::Locked) {
    held.depth = 1;
    held.owner = std::this_thread::get_id();
    lock.key_ = key;
    return true;
  }
  if (tried == FolderLockTry::Failed) {
    lock.reason_ = "cannot lock " + key + ": " + std::strerror(error);
    return true;
  }
  return false;
}

StateLock StateLock::Acquire(const std::filesystem::path& settingsFile,
                             std::optional<std::chrono::milliseconds> wait, bool createFolder) {
  StateLock lock;
  if (settingsFile.empty()) {
    lock.reason_ = "no settings file to lock";
    return lock;
  }
  const std::filesystem::path folder = StateLockFolder(settingsFile);
  const std::string key = PathText(folder);
  const auto until = std::chrono::steady_clock::now() + wait.value_or(StateLockPatience());
  auto pause = std::chrono::milliseconds(1);

  for (;;) {
    if (TryAcquire(key, folder, createFolder, lock)) return lock;
    if (std::chrono::steady_clock::now() >= until) {
      std::lock_guard<std::mutex> guard(TableMutex());
      if (Held& held = Table()[key]; held.depth == 0) {
        if (held.handle != kNoFolderLock) CloseFolderLock(held.handle);
        Table().erase(key);
      }
      lock.timedOut_ = true;
      lock.reason_ = "another Morvi run kept " + key + " locked";
      return lock;
    }
    // The system's lock has no time limit of its own: short naps, longer while the wait goes on.
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

StateLock::StateLock(StateLock&& other) noexcept
    : key_(std::move(other.key_)), timedOut_(other.timedOut_), reason_(std::move(other.reason_)) {
  other.key_.clear();
}

StateLock& StateLock::operator=(StateLock&& other) noexcept {
  if (this != &other) {
    Release();
    key_ = std::move(other.key_);
    timedOut_ = other.timedOut_;
    reason_ = std::move(other.reason_);
    other.key_.clear();
  }
  return *this;
}

StateLock::~StateLock() { Release(); }

void StateLock::Release() {
  if (key_.empty()) return;
  std::lock_guard<std::mutex> guard(TableMutex());
  Held& held = Table()[key_];
  if (--held.depth == 0) {
    CloseFolderLock(held.handle);
    Table().erase(key_);
  }
  key_.clear();
}

}  // namespace morvi
