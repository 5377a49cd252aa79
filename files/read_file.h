#pragma once
// Files read whole: small desktop settings and /proc entries with ReadWholeFile; the program's
// own data files, of a size the user controls, with ReadRegularFile. A picture, read as it is
// decoded, through ReadOnlyFile.

#include <cstdint>
#include <filesystem>
#include <string>

namespace morvi {

// The bytes of `file`, or "" when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& file);

struct RegularFileRead {
  enum class Status { Read, Missing, NotRegularFile, TooLarge, Failed };
  Status status = Status::Missing;
  std::string bytes;      // when Read
  int error = 0;          // the errno value when Failed
  const char* step = "";  // when Failed: "cannot open" or "cannot read"
};

// Reads a regular file of at most `limit` bytes. Opened without blocking, so that a FIFO or a
// device under the name cannot hang the program; a file that shrinks meanwhile gives what is
// left.
RegularFileRead ReadRegularFile(const std::filesystem::path& file, std::uintmax_t limit);

// A file open for reading at any offset. Opened by its bytes (a name that is not UTF-8 still
// names its file) and without blocking, so that a FIFO under the name cannot hang the program.
class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;

  // 0, or the errno value of the failed open.
  int Open(const std::filesystem::path& file);
  bool IsOpen() const;
  // The size when it was opened: a file that grows meanwhile is read to that size.
  std::uint64_t Size() const { return size_; }
  // `count` bytes from `offset`; false when they are not all there (error 0) or a read failed
  // (error its errno value).
  bool ReadAt(std::uint64_t offset, void* out, std::size_t count, int& error) const;

 private:
  void Close();
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  std::uint64_t size_ = 0;
};

}  // namespace morvi
