#pragma once
// A path as text for a message or a record: its bytes on Linux (where a name is bytes), UTF-8
// on Windows (where it is UTF-16), and back.

#include <filesystem>
#include <string>

namespace morvi {

std::string PathText(const std::filesystem::path& path);

// The path PathText gave `text` for: its bytes on Linux, UTF-8 read as such on Windows.
std::filesystem::path PathOfText(const std::string& text);

}  // namespace morvi
