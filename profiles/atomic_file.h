#pragma once
// Whole-file replacement that never leaves a half-written file: the bytes go to a temporary
// file in the same folder, are flushed to disk, and the temporary file is renamed over the
// target. A symbolic link is followed, so the file it points to is replaced and the link
// stays. An existing file keeps its permission bits; a new one gets 0666 less the umask.

#include <filesystem>
#include <string>
#include <string_view>

namespace morvi {

struct AtomicWriteResult {
  bool ok = true;
  std::string reason;  // system error text when !ok; the old file is then untouched
};

AtomicWriteResult WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// `file` with every symbolic link of its last component followed (at most 40 links).
// Gives `file` itself when it is not a link; a dangling link gives the path it names.
std::filesystem::path ResolveFileLinks(const std::filesystem::path& file, std::string* error);

}  // namespace morvi
