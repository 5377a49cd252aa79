/*
 * Builds and recognises the names of temporary files, and turns errno values into messages and
 * failure kinds. AtomicTempDigits makes the random part and AtomicTempName sets it behind the
 * target's name; IsAtomicTempName has to accept what these two produce, or leftover files would
 * stay in the folder.
 */
#include "files/atomic_file_parts.h"

#include <cerrno>
#include <cstring>

#include "files/atomic_file.h"

namespace morvi {
namespace {

constexpr std::string_view kTempMark = ".morvi-tmp-";

}  // namespace

std::string AtomicTempName(std::string_view base, std::string_view hexDigits) {
  // NAME_MAX is 255 bytes: a long name gives up its tail, the mark and digits stay.
  const std::size_t room = 255 - 1 - kTempMark.size() - kAtomicTempRandomDigits;
  std::string name = ".";
  // At most 227 bytes of the name fit: 255 less the dot, the 11-byte mark and the 16 digits.
  name += base.substr(0, room);
  name += kTempMark;
  name += hexDigits;
  return name;
}

std::string AtomicTempDigits(AtomicTempRandom random, bool fromSystem, unsigned long long seed) {
  if (!fromSystem) {
    unsigned long long mix = seed * 0x9E3779B97F4A7C15ull;
    for (unsigned char& b : random) {
      mix = mix * 6364136223846793005ull + 1442695040888963407ull;
      // The top byte is used because the low bits of such a generator repeat after few steps.
      b = static_cast<unsigned char>(mix >> 56);
    }
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digits;
  for (unsigned char b : random) {
    // High half first: 0xa7 gives "a7", so 8 bytes make the 16 digits.
    digits += kHex[b >> 4];
    digits += kHex[b & 15];
  }
  return digits;
}

std::string DescribeError(const std::string& what, const std::filesystem::path& path, int error) {
  return what + " " + PathText(path) + ": " + std::strerror(error);
}

FileWriteError WriteErrorKind(int error) {
  switch (error) {
    case EFBIG:
      return FileWriteError::TooLarge;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return FileWriteError::NoSpace;
    case EROFS:
      return FileWriteError::ReadOnly;
    default:
      return FileWriteError::Failed;
  }
}

bool IsAtomicTempName(std::string_view name) {
  // The shortest match is 29 bytes, with one byte of base name; the check also keeps the
  // subtractions below from wrapping.
  if (name.size() < 1 + 1 + kTempMark.size() + kAtomicTempRandomDigits || name.front() != '.')
    return false;
  const std::string_view digits = name.substr(name.size() - kAtomicTempRandomDigits);
  for (char c : digits)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return name.substr(name.size() - kAtomicTempRandomDigits - kTempMark.size(), kTempMark.size()) ==
         kTempMark;
}

}  // namespace morvi
