/*
 * Carries out the atomic write with Win32 and C runtime calls. Open() follows links, refuses
 * targets that must not be replaced, clears leftovers and creates an unshared temporary file;
 * WriteOut() fills it, and Commit() flushes, closes and renames it over the target. fd_ and temp_
 * record what is still pending, so Cancel() knows what to close and delete at any stage. Open()
 * has to succeed before anything can be written or committed.
 */
#include <windows.h>
// After windows.h:
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "files/atomic_file.h"
#include "files/atomic_file_parts.h"
#include "files/win32_error.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

std::string RandomDigits() {
  AtomicTempRandom bytes{};
  const bool fromSystem = BCRYPT_SUCCESS(BCryptGenRandom(
      nullptr, bytes.data(), static_cast<ULONG>(bytes.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
  // The mix of uptime, process id and a stack address counts only when the system gave no random
  // bytes.
  return AtomicTempDigits(
      bytes, fromSystem,
      GetTickCount64() ^ GetCurrentProcessId() ^ reinterpret_cast<std::uintptr_t>(&bytes));
}

// What lies under a name that exists and is not a plain file on disk: a folder, or a device
// (CON, a named pipe).
const char* NotRegular(const fs::path& path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "a folder";
  // Asking for attributes alone, with all sharing allowed, lets a file be examined while other
  // programs have it open.
  HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  return type == FILE_TYPE_DISK ? nullptr : "a device";
}

// The name holds UTF-8 bytes; going through u8string keeps them from being read in the process's
// narrow code page.
fs::path TempPath(const fs::path& folder, const std::string& name) {
  return folder / fs::path(std::u8string(name.begin(), name.end()));
}

}  // namespace

int RemoveStaleTempFiles(const fs::path& folder) {
  // A writer keeps its temporary file open without sharing: Windows refuses to delete it
  // until the writer closes it or dies, which is the lock a cleaner needs.
  int removed = 0;
  std::error_code ec;
  // A folder that cannot be listed sets ec, which ends the loop and leaves the count reached so
  // far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::u8string name = it->path().filename().u8string();
    if (IsAtomicTempName(
            std::string_view(reinterpret_cast<const char*>(name.data()), name.size())) &&
        DeleteFileW(it->path().c_str()))
      ++removed;
  }
  return removed;
}

// Closes before deleting, since the unshared handle would block the deletion. Calling it again
// does nothing, nor does calling it after a successful Commit(), when fd_ is -1 and temp_ is
// empty.
void AtomicFileWriter::Cancel() {
  if (fd_ >= 0) {
    ::_close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) DeleteFileW(TempPath(folder_, temp_).c_str());
  temp_.clear();
}

bool AtomicFileWriter::FailErrno(const char* what, const fs::path& path, int error) {
  return Fail(WriteErrorKind(error), DescribeError(what, path, error), {PathText(path), error});
}

WriteResult AtomicFileWriter::Open() {
  result_ = {};
  target_ = file_;
  linked_ = false;
  std::error_code ec;
  // Follows up to 40 links one by one; meeting a 41st fails with ELOOP, which also ends a circle
  // of links.
  for (int hops = 0; fs::is_symlink(fs::symlink_status(target_, ec)); ++hops) {
    const fs::path next = fs::read_symlink(target_, ec);
    if (hops == 40 || ec) {
      FailErrno("cannot follow the links of", file_, ec ? ec.value() : ELOOP);
      return result_;
    }
    // A relative link counts from the folder that holds it: a\cfg pointing to ..\b\x becomes
    // a\..\b\x.
    target_ = next.is_absolute() ? next : target_.parent_path() / next;
    linked_ = true;
  }
  folder_ = target_.parent_path();
  // A bare file name has no parent path; "." makes the temporary file land in the current folder,
  // beside the target.
  if (folder_.empty()) folder_ = ".";

  const DWORD attributes = GetFileAttributesW(target_.c_str());
  existed_ = attributes != INVALID_FILE_ATTRIBUTES;
  // A missing target is fine, as the file will be new; any other failure to look at it stops here.
  if (!existed_ && LastErrno() != ENOENT) {
    FailErrno("cannot look at", target_, LastErrno());
    return result_;
  }
  if (existed_) {
    if (const char* kind = NotRegular(target_, attributes)) {
      Fail(FileWriteError::NotRegularFile, "will not replace " + Named() + ": " + kind);
      return result_;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      Fail(FileWriteError::ReadOnly, "will not replace " + Named() + ": it is read-only");
      return result_;
    }
  }

  RemoveStaleTempFiles(folder_);

  const std::u8string name = target_.filename().u8string();
  const std::string base(name.begin(), name.end());
  int lastError = EEXIST;
  // Only a name already taken leads to another try with fresh digits, up to 100 times; any other
  // error would come back, so it ends the loop.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    const std::string temp = AtomicTempName(base, RandomDigits());
    const fs::path candidate = folder_ / fs::path(std::u8string(temp.begin(), temp.end()));
    int fd = -1;
    // Not shared with anyone while it is written, which also keeps cleaners away.
    lastError = ::_wsopen_s(&fd, candidate.c_str(),
                            _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYRW,
                            _S_IREAD | _S_IWRITE);
    if (lastError == 0) {
      // temp_ is set only once the file has been created here, so Cancel() cannot delete a file of
      // someone else that had the same name.
      fd_ = fd;
      temp_ = temp;
    } else if (lastError != EEXIST) {
      break;
    }
  }
  if (fd_ < 0) {
    FailErrno("cannot create a temporary file for", target_, lastError);
    return result_;
  }
  buffer_.clear();
  buffer_.reserve(kAtomicWriteBuffer);
  return result_;
}

bool AtomicFileWriter::WriteOut(const char* data, std::size_t size) {
  while (size > 0) {
    // _write returns its count as an int, so a piece is kept to 1 GiB; 2.5 GiB goes out in at
    // least three calls.
    const unsigned int piece = static_cast<unsigned int>(std::min<std::size_t>(size, 1u << 30));
    const int n = ::_write(fd_, data, piece);
    if (n < 0) return FailErrno("cannot write", target_, errno);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

WriteResult AtomicFileWriter::Commit() {
  if (!result_.ok) return result_;
  if (fd_ < 0) {
    Fail(FileWriteError::Failed, "cannot write " + PathText(file_) + ": not open");
    return result_;
  }
  if (!Flush()) return result_;
  // The data must be on disk before the rename; otherwise a power cut could leave the target's
  // name on a file with missing contents.
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(fd_)))) {
    FailErrno("cannot flush", target_, LastErrno());
    return result_;
  }
  ::_close(fd_);
  // The handle had to be closed first, because it shares nothing and would block the rename.
  // Resetting fd_ keeps Cancel() from closing it twice.
  fd_ = -1;
  // A rename over the old file, through to the disk, as on Linux. (ReplaceFileW would keep the
  // old file's security too, but leaves a backup name of its own behind when it fails.)
  const BOOL replaced = MoveFileExW(TempPath(folder_, temp_).c_str(), target_.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  // temp_ is still set here, so the failure path deletes the temporary file and the old target
  // stays.
  if (!replaced) {
    FailErrno("cannot replace", target_, LastErrno());
    return result_;
  }
  // The temporary name no longer exists after the rename; clearing it leaves the destructor
  // nothing to delete.
  temp_.clear();
  return result_;
}

}  // namespace morvi
