#include "profiles/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace morvi {
namespace {

namespace fs = std::filesystem;

std::string Describe(const std::string& what, const fs::path& path, int error) {
  return what + " " + path.string() + ": " + std::strerror(error);
}

// Closes on every path out of WriteFileAtomically; the temporary file goes too unless
// it was renamed into place.
class TempFile {
 public:
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  bool Create(const fs::path& folder, const std::string& baseName, int* error) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = "." + baseName + ".tmp-" + std::to_string(::getpid()) + "-" +
                               std::to_string(counter.fetch_add(1));
      const fs::path candidate = folder / name;
      fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) {
        path_ = candidate;
        return true;
      }
      if (errno != EEXIST) break;
    }
    *error = errno;
    return false;
  }
  int fd() const { return fd_; }
  const fs::path& path() const { return path_; }
  int Close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }
  void Keep() { path_.clear(); }

 private:
  int fd_ = -1;
  fs::path path_;
};

bool WriteAll(int fd, std::string_view bytes, int* error) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

fs::path ResolveFileLinks(const fs::path& file, std::string* error) {
  fs::path current = file;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
    const fs::path target = fs::read_symlink(current, ec);
    if (ec) {
      if (error) *error = Describe("cannot read the link", current, ec.value());
      return {};
    }
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  if (error) *error = Describe("cannot follow the links of", file, ELOOP);
  return {};
}

AtomicWriteResult WriteFileAtomically(const fs::path& file, std::string_view bytes) {
  std::string linkError;
  const fs::path target = ResolveFileLinks(file, &linkError);
  if (target.empty()) return {false, linkError};

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return {false, Describe("cannot look at", target, errno)};
  if (exists && !S_ISREG(old.st_mode)) return {false, "not a regular file: " + target.string()};

  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  TempFile temp;
  int error = 0;
  if (!temp.Create(folder, target.filename().string(), &error))
    return {false, Describe("cannot create a temporary file in", folder, error)};
  if (exists) {
    // Keep the old file's owner (when we may) and permission bits.
    if (::fchown(temp.fd(), old.st_uid, old.st_gid) != 0) {
      // Not ours to give away: the file then belongs to us, as any new file would.
    }
    if (::fchmod(temp.fd(), old.st_mode & 07777) != 0)
      return {false, Describe("cannot set the permissions of", temp.path(), errno)};
  }
  if (!WriteAll(temp.fd(), bytes, &error))
    return {false, Describe("cannot write", temp.path(), error)};
  if (::fsync(temp.fd()) != 0) return {false, Describe("cannot flush", temp.path(), errno)};
  if (temp.Close() != 0) return {false, Describe("cannot close", temp.path(), errno)};
  if (::rename(temp.path().c_str(), target.c_str()) != 0)
    return {false, Describe("cannot replace", target, errno)};
  temp.Keep();

  // The rename itself reaches the disk with the folder; a failure here loses nothing.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace morvi
