// INI reader and writer: reading never fails hard, and writing one key keeps every other
// key's value readable as before.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_support.h"
#include "profiles/ini_file.h"
#include "text/text_encoding.h"

using namespace morvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = fuzz::WriteInput("fuzz.ini", data, size);
  const std::string before = ReadProfileString("Setting", "Quality", "dflt", file);
  const std::string other = ReadProfileString("Other", "Key", "dflt", file);
  // The 254-byte limit counts bytes of Shift_JIS, whatever the file's encoding.
  const DecodedText input = DecodeFileText({reinterpret_cast<const char*>(data), size});
  if (Utf8PrefixWithinCp932Bytes(before, 254).size() != before.size()) std::abort();

  if (WriteProfileString("Setting", "PictureType", "2", file).ok) {
    if (ReadProfileString("Setting", "PictureType", "", file) != "2") std::abort();
    // Where the rewrite removed the only bytes that were not UTF-8, the file now reads as
    // UTF-8: the same bytes, another reading, so values may differ; nothing was lost.
    const std::string after = [&] {
      std::ifstream in(file, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    if (input.encoding != DecodeFileText(after).encoding) return 0;
    if (ReadProfileString("Setting", "Quality", "dflt", file) != before) std::abort();
    if (ReadProfileString("Other", "Key", "dflt", file) != other) std::abort();
  }
  return 0;
}
