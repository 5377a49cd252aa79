#include <windows.h>

#include <utility>

#include "files/read_file.h"
#include "files/win32_error.h"

namespace morvi {

RegularFileRead ReadRegularFile(const std::filesystem::path& file, std::uintmax_t limit) {
  using Status = RegularFileRead::Status;
  RegularFileRead read;
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const int error = LastErrno();
    // A folder cannot be opened as a file; Windows says "access denied" for it.
    if (GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_DIRECTORY &&
        GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES)
      read.status = Status::NotRegularFile;
    else if (error != ENOENT)
      read = {Status::Failed, {}, error, "cannot open"};
    return read;
  }
  LARGE_INTEGER size{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
    read.status = Status::NotRegularFile;
  } else if (static_cast<std::uintmax_t>(size.QuadPart) > limit) {
    read.status = Status::TooLarge;
  } else {
    read.status = Status::Read;
    read.bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t got = 0;
    while (got < read.bytes.size()) {
      DWORD n = 0;
      if (!ReadFile(handle, read.bytes.data() + got, static_cast<DWORD>(read.bytes.size() - got),
                    &n, nullptr)) {
        read = {Status::Failed, {}, LastErrno(), "cannot read"};
        break;
      }
      if (n == 0) break;  // shrank while we read: take what is there
      got += n;
    }
    if (read.status == Status::Read) read.bytes.resize(got);
  }
  CloseHandle(handle);
  return read;
}

ReadOnlyFile::~ReadOnlyFile() { Close(); }

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), size_(other.size_) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    size_ = other.size_;
  }
  return *this;
}

void ReadOnlyFile::Close() {
  if (handle_) CloseHandle(handle_);
  handle_ = nullptr;
}

bool ReadOnlyFile::IsOpen() const { return handle_ != nullptr; }

int ReadOnlyFile::Open(const std::filesystem::path& file) {
  Close();
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastErrno();
  LARGE_INTEGER size{};
  handle_ = handle;
  size_ = GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size)
              ? static_cast<std::uint64_t>(size.QuadPart)
              : 0;
  return 0;
}

bool ReadOnlyFile::ReadAt(std::uint64_t offset, void* out, std::size_t count, int& error) const {
  error = 0;
  auto* bytes = static_cast<unsigned char*>(out);
  while (count > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const auto want = static_cast<DWORD>(count < (1u << 30) ? count : (1u << 30));
    DWORD n = 0;
    if (!ReadFile(handle_, bytes, want, &n, &at)) {
      if (GetLastError() != ERROR_HANDLE_EOF) error = LastErrno();
      return false;
    }
    if (n == 0) return false;
    bytes += n;
    offset += n;
    count -= n;
  }
  return true;
}

}  // namespace morvi
