#include <windows.h>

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

}  // namespace morvi
