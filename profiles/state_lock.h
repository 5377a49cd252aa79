#pragma once
// One advisory lock for everything Morvi keeps between runs: the settings file (its
// "Setting" and "LastPicture" sections) and the wallpaper copies. It is flock(2) on the
// folder that holds the settings file, so the window, morvi-cli and the timer's refresh never
// interleave a read-change-write. The folder rather than a lock file: it is never replaced
// (the settings file is, by every atomic rewrite), and locking it leaves nothing behind.
// Re-entrant within one process: a holder may call code that takes it again (a settings
// write inside a refresh's critical part).

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace morvi {

class StateLock {
 public:
  // Waits up to `wait` (by default the process's patience) for the lock; with `createFolder`,
  // the settings folder is made first. A
  // missing folder, or one that cannot be locked (some network file systems), gives an
  // unheld lock with the reason, and the caller goes on: nothing can be written there, or
  // nothing better can be done.
  static StateLock Acquire(const std::filesystem::path& settingsFile,
                           std::optional<std::chrono::milliseconds> wait = std::nullopt,
                           bool createFolder = false);

  StateLock() = default;
  StateLock(StateLock&& other) noexcept;
  StateLock& operator=(StateLock&& other) noexcept;
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;
  ~StateLock();

  bool held() const { return !key_.empty(); }
  bool timedOut() const { return timedOut_; }  // another run kept it for all of `wait`
  const std::string& reason() const { return reason_; }
  void Release();

 private:
  // One try: true when `lock` is decided (held, or failed with its reason), false while
  // another process holds the folder.
  static bool TryAcquire(const std::string& key, const std::filesystem::path& folder,
                         bool createFolder, StateLock& lock);

  std::string key_;  // the locked folder while held
  bool timedOut_ = false;
  std::string reason_;
};

// How long this process waits for a lock that another run holds, 60 s unless set. A run of
// morvi-cli waits for another run to end; the window, which must not freeze, asks for
// a short wait and tells the user when the lock is still held.
void SetStateLockPatience(std::chrono::milliseconds wait);
std::chrono::milliseconds StateLockPatience();

// The folder that StateLock locks for `settingsFile`.
std::filesystem::path StateLockFolder(const std::filesystem::path& settingsFile);

}  // namespace morvi
