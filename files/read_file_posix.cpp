#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace morvi
