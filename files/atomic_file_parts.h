#pragma once
// What the atomic writer does alike on every platform. Its temporary files are named after
// the target behind a dot, a mark, and random hex digits nobody can guess before the file exists.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "files/atomic_file.h"
#include "files/path_text.h"

namespace morvi {

inline constexpr std::size_t kAtomicTempRandomDigits = 16;
inline constexpr std::size_t kAtomicWriteBuffer = 256 * 1024;

// The temporary name for a file named `base`, with `hexDigits` (kAtomicTempRandomDigits of
// them) as its random part.
std::string AtomicTempName(std::string_view base, std::string_view hexDigits);

using AtomicTempRandom = std::array<unsigned char, kAtomicTempRandomDigits / 2>;
// The random part of a temporary name from the system's `random` bytes; when the system had
// none (`fromSystem` false), from `seed` (what differs between processes and moments): still
// a name nobody can guess before it exists, and the exclusive create retries.
std::string AtomicTempDigits(AtomicTempRandom random, bool fromSystem, unsigned long long seed);

// "WHAT PATH: the system's text for `error`", and the kind of failure an errno value is.
std::string DescribeError(const std::string& what, const std::filesystem::path& path, int error);
FileWriteError WriteErrorKind(int error);

}  // namespace morvi
