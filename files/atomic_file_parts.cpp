#include "files/atomic_file_parts.h"

#include "files/atomic_file.h"

namespace morvi {
namespace {

constexpr std::string_view kTempMark = ".morvi-tmp-";

}  // namespace

std::string AtomicTempName(std::string_view base, std::string_view hexDigits) {
  // NAME_MAX is 255 bytes: a long name gives up its tail, the mark and digits stay.
  const std::size_t room = 255 - 1 - kTempMark.size() - kAtomicTempRandomDigits;
  std::string name = ".";
  name += base.substr(0, room);
  name += kTempMark;
  name += hexDigits;
  return name;
}

bool IsAtomicTempName(std::string_view name) {
  if (name.size() < 1 + 1 + kTempMark.size() + kAtomicTempRandomDigits || name.front() != '.')
    return false;
  const std::string_view digits = name.substr(name.size() - kAtomicTempRandomDigits);
  for (char c : digits)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return name.substr(name.size() - kAtomicTempRandomDigits - kTempMark.size(), kTempMark.size()) ==
         kTempMark;
}

}  // namespace morvi
