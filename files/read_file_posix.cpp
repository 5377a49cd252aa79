#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files/read_file.h"

namespace morvi {

RegularFileRead ReadRegularFile(const std::filesystem::path& file, std::uintmax_t limit) {
  using Status = RegularFileRead::Status;
  RegularFileRead read;
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) read = {Status::Failed, {}, errno, "cannot open"};
    return read;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    read.status = Status::NotRegularFile;
  } else if (static_cast<std::uintmax_t>(st.st_size) > limit) {
    read.status = Status::TooLarge;
  } else {
    read.status = Status::Read;
    read.bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < read.bytes.size()) {
      const ssize_t n = ::read(fd, read.bytes.data() + got, read.bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        read = {Status::Failed, {}, errno, "cannot read"};
        break;
      }
      if (n == 0) break;  // shrank while we read: take what is there
      got += static_cast<std::size_t>(n);
    }
    if (read.status == Status::Read) read.bytes.resize(got);
  }
  ::close(fd);
  return read;
}

ReadOnlyFile::~ReadOnlyFile() { Close(); }

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

void ReadOnlyFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool ReadOnlyFile::IsOpen() const { return fd_ >= 0; }

int ReadOnlyFile::Open(const std::filesystem::path& file) {
  Close();
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  fd_ = fd;
  size_ = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  return 0;
}

bool ReadOnlyFile::ReadAt(std::uint64_t offset, void* out, std::size_t count, int& error) const {
  error = 0;
  auto* bytes = static_cast<unsigned char*>(out);
  while (count > 0) {
    const ssize_t n = ::pread(fd_, bytes, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) return false;
    bytes += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace morvi
