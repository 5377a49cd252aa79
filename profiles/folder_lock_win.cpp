/*
 * Locks the first byte of a hidden file in the folder, creating the file when it is missing and
 * leaving it there on close.
 */
#include <windows.h>

#include "files/win32_error.h"
#include "profiles/folder_lock.h"

namespace morvi {

FolderLockHandle OpenFolderLock(const std::filesystem::path& folder, int& error) {
  // Shared by every opener: only the byte range lock below excludes.
  HANDLE handle = CreateFileW((folder / L".morvi-lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastErrno();
    return kNoFolderLock;
  }
  return reinterpret_cast<FolderLockHandle>(handle);
}

FolderLockTry TryLockFolder(FolderLockHandle handle, int& error) {
  // Zeroed, it puts the range at offset 0; CloseFolderLock must name the same one byte to unlock
  // it. The byte need not exist, so the file can stay empty.
  OVERLAPPED at{};
  if (LockFileEx(reinterpret_cast<HANDLE>(handle),
                 LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
    return FolderLockTry::Locked;
  const DWORD code = GetLastError();
  error = ErrnoOf(code);
  return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING ? FolderLockTry::HeldElsewhere
                                                                  : FolderLockTry::Failed;
}

void CloseFolderLock(FolderLockHandle handle) {
  OVERLAPPED at{};
  // Unlocked explicitly, since after a bare close the system may release the lock only later.
  UnlockFileEx(reinterpret_cast<HANDLE>(handle), 0, 1, 0, &at);
  CloseHandle(reinterpret_cast<HANDLE>(handle));
}

}  // namespace morvi
