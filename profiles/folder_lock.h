#pragma once
// The system's lock under StateLock, tried without waiting: flock(2) on the folder itself on
// Linux; on Windows, which cannot lock a folder, LockFileEx on a small file inside it.

#include <cstdint>
#include <filesystem>

namespace morvi {

using FolderLockHandle = std::intptr_t;
inline constexpr FolderLockHandle kNoFolderLock = -1;

// Gives kNoFolderLock and sets `error` (an errno value) when the folder cannot be opened.
FolderLockHandle OpenFolderLock(const std::filesystem::path& folder, int& error);

enum class FolderLockTry { Locked, HeldElsewhere, Failed };
FolderLockTry TryLockFolder(FolderLockHandle handle, int& error);
// Unlocks and closes: an open handle would keep the folder from being removed on Windows.
void CloseFolderLock(FolderLockHandle handle);

}  // namespace morvi
