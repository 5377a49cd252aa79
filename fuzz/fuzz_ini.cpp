// INI reader and writer: reading never fails hard, and writing one key keeps every other
// key's value readable as before.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "profiles/ini_file.h"

using namespace morvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = fuzz::WriteInput("fuzz.ini", data, size);
  const std::string before = ReadProfileString("Setting", "Quality", "dflt", file);
  const std::string other = ReadProfileString("Other", "Key", "dflt", file);
  if (before.size() > 254) std::abort();

  if (WriteProfileString("Setting", "PictureType", "2", file).ok) {
    if (ReadProfileString("Setting", "PictureType", "", file) != "2") std::abort();
    if (ReadProfileString("Setting", "Quality", "dflt", file) != before) std::abort();
    if (ReadProfileString("Other", "Key", "dflt", file) != other) std::abort();
  }
  return 0;
}
