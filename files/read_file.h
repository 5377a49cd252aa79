#pragma once
// Small files read whole: desktop settings, /proc entries. Not for user data of unknown size.

#include <filesystem>
#include <string>

namespace morvi {

// The bytes of `file`, or "" when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& file);

}  // namespace morvi
