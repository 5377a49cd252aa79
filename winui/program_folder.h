#pragma once
// Where the running program lies, as Windows names it.

#include <filesystem>

namespace morvi::win {

// The folder of the running executable.
std::filesystem::path ProgramFolder();

}  // namespace morvi::win
