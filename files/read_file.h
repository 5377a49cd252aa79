#pragma once
// Files read whole: small desktop settings and /proc entries with ReadWholeFile; the program's
// own data files, of a size the user controls, with ReadRegularFile.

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

}  // namespace morvi
