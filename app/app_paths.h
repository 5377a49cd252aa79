#pragma once
// Where the program's files lie: everything in the folder of the executable.

#include <string>

namespace morvi {

// The platform's folder separator ('/' here, '\\' on Windows).
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// `path` with exactly one separator at its end: unchanged when its last character is one,
// otherwise one is appended (the empty text gives a lone separator).
std::string AddBackslash(std::string path);

// The folder that holds the running executable, without a trailing separator
// (except for the root folder).
std::string ApplicationFolder();

}  // namespace morvi
