#pragma once
// What the atomic writer does alike on every platform. Its temporary files are named after
// the target behind a dot, a mark, and random hex digits nobody can guess before the file exists.

#include <cstddef>
#include <string>
#include <string_view>

#include "files/path_text.h"

namespace morvi {

inline constexpr std::size_t kAtomicTempRandomDigits = 16;
inline constexpr std::size_t kAtomicWriteBuffer = 256 * 1024;

// The temporary name for a file named `base`, with `hexDigits` (kAtomicTempRandomDigits of
// them) as its random part.
std::string AtomicTempName(std::string_view base, std::string_view hexDigits);

}  // namespace morvi
