/*
 * Locks the folder itself with flock on the descriptor from OpenFolderLock; closing that
 * descriptor is what releases the lock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "profiles/folder_lock.h"

namespace morvi {

FolderLockHandle OpenFolderLock(const std::filesystem::path& folder, int& error) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) error = errno;
  return fd < 0 ? kNoFolderLock : fd;
}

FolderLockTry TryLockFolder(FolderLockHandle handle, int& error) {
  if (::flock(static_cast<int>(handle), LOCK_EX | LOCK_NB) == 0) return FolderLockTry::Locked;
  error = errno;
  // EINTR means a signal cut the call short, not that locking is impossible, so it counts as held
  // elsewhere.
  return error == EWOULDBLOCK || error == EINTR ? FolderLockTry::HeldElsewhere
                                                : FolderLockTry::Failed;
}

void CloseFolderLock(FolderLockHandle handle) { ::close(static_cast<int>(handle)); }

}  // namespace morvi
