#pragma once
// A path as text for a message: its bytes on Linux (where a name is bytes), UTF-8 on Windows
// (where it is UTF-16).

#include <filesystem>
#include <string>

namespace morvi {

std::string PathText(const std::filesystem::path& path);

}  // namespace morvi
