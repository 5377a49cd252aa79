#pragma once
// The one way Morvi writes a file: whole or not at all, and only over a regular file.
//
// The bytes go to a temporary file beside the target (an unpredictable name, locked while it
// is written), are flushed to disk, and the temporary file is renamed over the target; the
// folder is flushed too, so the rename survives a power cut. The path is walked a folder at a
// time and the last folder is held open: every later step (creating, checking, renaming or
// removing the temporary file) happens in the folder that was judged, whatever its path names
// by then. Symbolic links are followed to the file they name, and the link stays; a link owned
// by another user than this process or root is followed only to a file or folder of the
// link's owner (as root, one user's link must not lead into another's files). Anything but a
// regular file (a device, a FIFO, a socket, a folder) is refused, as is a target without write
// permission. An existing file keeps its owner (where the writer may give it, e.g. as root)
// and its permission bits; a new one gets 0666 less the umask. Temporary files of earlier runs
// that died before their rename are removed on the next write into the same folder. The
// file-size limit (SIGXFSZ) makes a write fail with EFBIG instead of ending the process.
//
// Plain functions without locks of their own: callers that must serialise a read-change-write
// hold their own lock around them.

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#endif

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morvi {

enum class FileWriteError {
  None,
  NotRegularFile,  // the target is a device, FIFO, socket or folder (or a link to one)
  ReadOnly,        // the target exists without write permission for this process
  LinkRefused,     // a link owned by someone else, naming a file of yet another user
  TooLarge,        // beyond the file-size limit (EFBIG)
  NoSpace,         // disk full or quota exceeded
  Busy,            // another Morvi run holds the lock on the settings folder
  NotEncodable,    // text the file's encoding (Shift_JIS) cannot hold
  TooLong,         // a value too long to be recorded
  Failed,          // any other error: `system` says which, when a system call failed
};

// The system call that failed: where, and its errno. The program's messages put it into the
// user's words; `reason` keeps the English for logs and tests.
struct SystemFailure {
  std::string where;  // the file or folder it failed on
  int error = 0;      // errno; 0 when no system call failed
};

// The result of every write in the program (this file, a profile key, a settings section).
struct WriteResult {
  bool ok = true;
  std::string reason;  // when !ok: the system's error text, or why the write was refused;
                       // the old file is then untouched
  FileWriteError error = FileWriteError::None;
  SystemFailure system = {};
};

// A file written in pieces. Open() checks the target and creates the temporary file; Write()
// appends; Commit() puts the file in place. Destroyed without a successful Commit() (or after
// any failure), the temporary file is removed and the old file stays as it was.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::filesystem::path file);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  WriteResult Open();
  // False once any write failed; result() then says why. Later writes are ignored.
  bool Write(const void* data, std::size_t size);
  WriteResult Commit();
  void Cancel();

  const WriteResult& result() const { return result_; }
  // The file that is (or would be) replaced: `file` with its links followed.
  const std::filesystem::path& target() const { return target_; }

 private:
#ifndef _WIN32
  bool OpenFolder(std::vector<uid_t>& fileLinkOwners);
  // Whether the file found there may be replaced (sets existed_; `old` is its status).
  bool MayReplace(const std::vector<uid_t>& linkOwners, struct ::stat& old);
  bool CreateTemp();  // the temporary file beside it, created and locked
#endif
  bool Flush();
  bool WriteOut(const char* data, std::size_t size);
  std::string Named() const;  // the target for a message, with the link that led there
  bool Fail(FileWriteError error, std::string reason, SystemFailure system = {});
  bool FailErrno(const char* what, const std::filesystem::path& path, int error);

  std::filesystem::path file_;
  std::filesystem::path target_;
  std::filesystem::path folder_;  // for messages
  int dir_ = -1;                  // the folder the file lies in, O_PATH while open (Linux)
  std::string name_;              // the file's name in it
  std::string temp_;              // the temporary file's name in it
  bool linked_ = false;           // links were followed to get there
  int fd_ = -1;
  bool existed_ = false;
  std::vector<char> buffer_;
  WriteResult result_;
};

WriteResult WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Whether `name` has the form of this writer's temporary files.
bool IsAtomicTempName(std::string_view name);

// Removes the temporary files in `folder` whose writer has gone (no one holds their lock),
// and those an older settings writer left (".NAME.tmp-PID-N" of a process that has ended).
// Gives how many were removed. Open() calls it; exposed for tests.
int RemoveStaleTempFiles(const std::filesystem::path& folder);

}  // namespace morvi
