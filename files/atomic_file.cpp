#include "files/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>
#include <utility>

#include "files/atomic_file_parts.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

const char* KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// With SIGXFSZ at its default a write beyond the file-size limit ends the process without a
// word; ignored, the write fails with EFBIG and is reported like any other.
// A handler the program installed itself is left alone.
void IgnoreFileSizeSignal() {
  struct sigaction current {};
  if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
  }
}

std::string RandomDigits() {
  AtomicTempRandom bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  return AtomicTempDigits(bytes, got == bytes.size(),
                          static_cast<unsigned long long>(::getpid()) ^
                              reinterpret_cast<std::uintptr_t>(&got) ^
                              static_cast<unsigned long long>(::clock()));
}

std::string TempNameFor(const std::string& base) { return AtomicTempName(base, RandomDigits()); }

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A temporary file whose writer still lives holds its lock; one whose writer died does not.
// The name is checked to still be the file that was locked, so that a file just renamed
// into place (or made anew under the name) is never touched.
bool RemoveIfUnlocked(int dir, const char* name) {
  const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named))
    removed = ::unlinkat(dir, name, 0) == 0;
  ::close(fd);
  return removed;
}

// ".NAME.tmp-PID-N", written by earlier versions without a lock: gone when its PID is.
bool IsOldTempOfEndedProcess(std::string_view name) {
  if (name.size() < 2 || name.front() != '.') return false;
  const std::size_t mark = name.rfind(".tmp-");
  if (mark == std::string_view::npos || mark == 0) return false;
  std::string_view rest = name.substr(mark + 5);
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) return false;
  for (char c : rest)
    if (c != '-' && (c < '0' || c > '9')) return false;
  if (rest.find('-', dash + 1) != std::string_view::npos) return false;
  long pid = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + dash, pid);
  if (ec != std::errc() || end != rest.data() + dash || pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

namespace {

int RemoveStaleTempFilesIn(int folder) {
  // O_PATH cannot be listed: the folder itself is opened for reading, through it.
  const int walk = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* entries = walk >= 0 ? ::fdopendir(walk) : nullptr;
  if (!entries) {
    if (walk >= 0) ::close(walk);
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (IsAtomicTempName(name)) {
      if (RemoveIfUnlocked(folder, entry->d_name)) ++removed;
    } else if (IsOldTempOfEndedProcess(name)) {
      struct stat st {};
      if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
          ::unlinkat(folder, entry->d_name, 0) == 0)
        ++removed;
    }
  }
  ::closedir(entries);
  return removed;
}

// A link may lead only where its owner could write anyway: one planted by another user must
// not make this process (root, say) write into a third user's file or folder.
bool MayFollow(uid_t linkOwner, uid_t ownerThere) {
  return linkOwner == ::geteuid() || linkOwner == 0 || linkOwner == ownerThere;
}

// The components of `path`, the first at the back.
void PushComponents(std::vector<std::string>& rest, std::string_view path) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(at, slash - at);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    at = slash + 1;
  }
  rest.insert(rest.end(), parts.rbegin(), parts.rend());
}

bool ReadLinkAt(int link, std::string& text) {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = ::readlinkat(link, "", buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      text.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Walks `file`'s path one component at a time from one folder to the next, each opened
// through the one before, links followed by hand: so the folder that is kept open is the one
// that was judged, and no name is looked up twice.
class FolderWalk {
 public:
  struct Failure {
    FileWriteError kind = FileWriteError::Failed;
    std::string reason;
    SystemFailure system;
  };

  FolderWalk(const fs::path& file, int start, std::vector<uid_t>& fileLinkOwners)
      : file_(file),
        dir_(start),
        shown_(file.native().front() == '/' ? fs::path("/") : fs::path()),
        fileLinkOwners_(fileLinkOwners) {}
  FolderWalk(const FolderWalk&) = delete;
  FolderWalk& operator=(const FolderWalk&) = delete;
  ~FolderWalk() {
    if (dir_ >= 0) ::close(dir_);
  }

  // True once the file's folder is open; else failure() says which step failed.
  bool Walk() {
    PushComponents(rest_, file_.native());
    for (;;) {
      if (JudgeFolderLinks() == Step::Failed) return false;
      if (rest_.empty()) {  // "/" or "." itself
        Fail("cannot write", shown_, EISDIR);
        return false;
      }
      const std::string part = std::move(rest_.back());
      rest_.pop_back();
      const Step step = Component(part);
      if (step != Step::Next) return step == Step::Arrived;
    }
  }

  int TakeFolder() { return std::exchange(dir_, -1); }
  const fs::path& shown() const { return shown_; }
  const std::string& name() const { return name_; }
  bool linked() const { return links_ > 0; }
  const Failure& failure() const { return failure_; }

 private:
  enum class Step { Next, Arrived, Failed };

  // Links to folders are judged once their text is walked: then `dir_` is where they lead.
  Step JudgeFolderLinks() {
    while (!folderLinks_.empty() && rest_.size() == folderLinks_.back().restAfter) {
      const FolderLink link = folderLinks_.back();
      folderLinks_.pop_back();
      struct stat there {};
      if (::fstat(dir_, &there) != 0) return Fail("cannot look at", shown_, errno);
      if (!MayFollow(link.owner, there.st_uid)) {
        failure_ = {FileWriteError::LinkRefused,
                    "will not write " + file_.string() + ": will not follow the link " +
                        link.link.lexically_normal().string() + " to the folder " +
                        shown_.lexically_normal().string() +
                        ": the link belongs to another user than the folder",
                    {}};
        return Step::Failed;
      }
    }
    return Step::Next;
  }

  Step Component(const std::string& part) {
    const bool last = rest_.empty();
    const fs::path at = shown_ / part;
    if (part == "..") return Up(at, last);
    const int fd = ::openat(dir_, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (last && errno == ENOENT) return Arrive(part);  // a new file
      return Fail(last ? "cannot look at" : "cannot open the folder", at, errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int error = errno;
      ::close(fd);
      return Fail("cannot look at", at, error);
    }
    if (S_ISLNK(st.st_mode)) return FollowLink(fd, st.st_uid, at, last);
    ::close(fd);
    if (last) return Arrive(part);
    if (!S_ISDIR(st.st_mode)) return Fail("cannot open the folder", at, ENOTDIR);
    return Enter(part, at);
  }

  Step Up(const fs::path& at, bool last) {
    if (last) return Fail("cannot write", at, EISDIR);
    const int up = ::openat(dir_, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (up < 0) return Fail("cannot open the folder", at, errno);
    MoveTo(up, at);
    return Step::Next;
  }

  Step Enter(const std::string& part, const fs::path& at) {
    const int next = ::openat(dir_, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return Fail("cannot open the folder", at, errno);
    MoveTo(next, at);
    return Step::Next;
  }

  // The link's text is walked in its place; its owner is judged where it leads.
  Step FollowLink(int fd, uid_t owner, const fs::path& at, bool last) {
    std::string text;
    const bool read = ++links_ <= 40 && ReadLinkAt(fd, text);
    const int error = links_ > 40 ? ELOOP : read && text.empty() ? ENOENT : errno;
    ::close(fd);
    if (!read || text.empty()) return Fail("cannot follow the link", at, error);
    if (last)
      fileLinkOwners_.push_back(owner);
    else
      folderLinks_.push_back({owner, rest_.size(), at});
    if (text.back() == '/' && last) return Fail("cannot write", at, EISDIR);
    if (text.front() == '/') {
      const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (root < 0) return Fail("cannot follow the link", at, errno);
      MoveTo(root, "/");
    }
    PushComponents(rest_, text);
    return Step::Next;
  }

  Step Arrive(const std::string& part) {
    name_ = part;
    return Step::Arrived;
  }
  void MoveTo(int dir, const fs::path& shown) {
    ::close(dir_);
    dir_ = dir;
    shown_ = shown;
  }
  // The file named first, then the step on the way that failed.
  Step Fail(const char* what, const fs::path& at, int error) {
    failure_ = {
        WriteErrorKind(error),
        "cannot write " + file_.string() + ": " + DescribeError(what, at.lexically_normal(), error),
        {at.lexically_normal().string(), error}};
    return Step::Failed;
  }

  struct FolderLink {
    uid_t owner;
    std::size_t restAfter;
    fs::path link;
  };

  const fs::path& file_;
  int dir_;
  fs::path shown_;
  std::vector<uid_t>& fileLinkOwners_;
  std::vector<std::string> rest_;  // what is still to walk, the next at the back
  std::vector<FolderLink> folderLinks_;
  int links_ = 0;
  std::string name_;
  Failure failure_;
};

}  // namespace

int RemoveStaleTempFiles(const fs::path& folder) {
  const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 0;
  const int removed = RemoveStaleTempFilesIn(dir);
  ::close(dir);
  return removed;
}

void AtomicFileWriter::Cancel() {
  // In the folder that was opened, whatever now stands under its path. Unlinked before the
  // lock goes with the descriptor, so no cleaner sees it unlocked.
  if (dir_ >= 0 && !temp_.empty()) ::unlinkat(dir_, temp_.c_str(), 0);
  temp_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (dir_ >= 0) ::close(dir_);
  dir_ = -1;
}

bool AtomicFileWriter::FailErrno(const char* what, const fs::path& path, int error) {
  return Fail(WriteErrorKind(error), DescribeError(what, path, error), {PathText(path), error});
}

bool AtomicFileWriter::OpenFolder(std::vector<uid_t>& fileLinkOwners) {
  const std::string& path = file_.native();
  if (path.empty()) return Fail(FileWriteError::Failed, "no file name to write");
  if (path.back() == '/') return FailErrno("cannot write", file_, EISDIR);
  const int start = ::open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (start < 0) return FailErrno("cannot write", file_, errno);
  FolderWalk walk(file_, start, fileLinkOwners);
  if (!walk.Walk()) {
    const FolderWalk::Failure& failure = walk.failure();
    return Fail(failure.kind, failure.reason, failure.system);
  }
  dir_ = walk.TakeFolder();
  name_ = walk.name();
  linked_ = walk.linked();
  const fs::path& shown = walk.shown();
  folder_ = shown.empty() ? fs::path(".") : shown.lexically_normal();
  target_ = (shown / name_).lexically_normal();
  return true;
}

bool AtomicFileWriter::MayReplace(const std::vector<uid_t>& linkOwners, struct stat& old) {
  existed_ = ::fstatat(dir_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!existed_ && errno != ENOENT) return FailErrno("cannot look at", target_, errno);
  if (existed_ && !S_ISREG(old.st_mode))
    return Fail(FileWriteError::NotRegularFile,
                "will not replace " + Named() + ": " + KindOfFile(old.st_mode));

  if (!linkOwners.empty()) {
    struct stat place {};
    const uid_t ownerThere = existed_ ? old.st_uid : ::fstat(dir_, &place) == 0 ? place.st_uid : 0;
    for (uid_t owner : linkOwners) {
      if (MayFollow(owner, ownerThere)) continue;
      return Fail(FileWriteError::LinkRefused,
                  "will not follow the link " + file_.string() + " to " + target_.string() +
                      ": the link belongs to another user than the file");
    }
  }

  // Root may write anything: a file without any write permission still counts as read-only.
  if (existed_ &&
      (::faccessat(dir_, name_.c_str(), W_OK, AT_EACCESS) != 0 || (old.st_mode & 0222) == 0))
    return Fail(FileWriteError::ReadOnly, "will not replace " + Named() + ": it is read-only");
  return true;
}

bool AtomicFileWriter::CreateTemp() {
  int lastError = EEXIST;
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    const std::string candidate = TempNameFor(name_);
    // Private while it is written; the final bits are set below.
    const int fd =
        ::openat(dir_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 existed_ ? 0600 : 0666);
    if (fd < 0) {
      lastError = errno;
      if (errno == EEXIST || errno == EINTR) continue;
      break;
    }
    // The lock tells cleaners that this file is alive. A cleaner that got to the file before
    // the lock may already have removed its name: then a fresh name is taken.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool lockable = locked || (errno != EWOULDBLOCK && errno != EINTR);
    struct stat mine {};
    struct stat named {};
    if (lockable && ::fstat(fd, &mine) == 0 &&
        ::fstatat(dir_, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(mine, named)) {
      fd_ = fd;
      temp_ = candidate;
      break;
    }
    ::close(fd);
    lastError = EEXIST;
  }
  if (fd_ >= 0) return true;
  // The folder is where it failed: that is what the user can mend.
  const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  return Fail(WriteErrorKind(lastError),
              DescribeError("cannot create a temporary file for", target_, lastError),
              {PathText(folder), lastError});
}

WriteResult AtomicFileWriter::Open() {
  IgnoreFileSizeSignal();
  Cancel();
  result_ = {};
  name_.clear();
  target_.clear();

  std::vector<uid_t> linkOwners;
  if (!OpenFolder(linkOwners)) return result_;
  struct stat old {};
  if (!MayReplace(linkOwners, old)) return result_;
  RemoveStaleTempFilesIn(dir_);
  if (!CreateTemp()) return result_;
  if (existed_) {
    if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
      // Not ours to give away: the file then belongs to us, as any new file would.
    }
    if (::fchmod(fd_, old.st_mode & 0777) != 0) {
      FailErrno("cannot set the permissions of", folder_ / temp_, errno);
      return result_;
    }
  }
  buffer_.clear();
  buffer_.reserve(kAtomicWriteBuffer);
  return result_;
}

bool AtomicFileWriter::WriteOut(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailErrno("cannot write", target_, errno);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

WriteResult AtomicFileWriter::Commit() {
  if (!result_.ok) return result_;
  if (fd_ < 0) {
    Fail(FileWriteError::Failed, "cannot write " + file_.string() + ": not open");
    return result_;
  }
  if (!Flush()) return result_;
  if (::fsync(fd_) != 0) {
    FailErrno("cannot flush", target_, errno);
    return result_;
  }
  // Whatever took the target's name meanwhile must still be a regular file (or nothing).
  struct stat now {};
  if (::fstatat(dir_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(now.st_mode)) {
    Fail(FileWriteError::NotRegularFile,
         "will not replace " + Named() + ": " + KindOfFile(now.st_mode));
    return result_;
  }
  if (::renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0) {
    FailErrno("cannot replace", target_, errno);
    return result_;
  }
  temp_.clear();
  ::close(fd_);  // the data are on disk already; a late close error loses nothing
  fd_ = -1;

  // The rename itself reaches the disk with the folder; a failure here loses nothing.
  const int folder = ::openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)::fsync(folder);
    ::close(folder);
  }
  Cancel();  // closes the folder
  return result_;
}

}  // namespace morvi
