// Writes the style seeds of fuzz_style_layout and fuzz_ini into two folders, afresh at every
// run, so that they follow the key table and the shipped styles instead of going stale as
// copies: every shipped style (for the layout with a 1920 x 1080 and a 240 x 320 board in
// front), and files that set every key the style reader knows to its default, to an extreme
// and to a text that is no number.
// Usage: make_style_seeds DATA_FOLDER LAYOUT_FOLDER INI_FOLDER

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "profiles/style.h"

namespace {

namespace fs = std::filesystem;

// The four bytes fuzz_style_layout reads first: board width - 1 (low byte, then six bits),
// board height - 1 likewise; the first byte also chooses the panel.
std::string BoardPrefix(int width, int height) {
  const int w = width - 1, h = height - 1;
  return {static_cast<char>(w & 0xFF), static_cast<char>((w >> 8) & 0x3F),
          static_cast<char>(h & 0xFF), static_cast<char>((h >> 8) & 0x3F)};
}

// A style whose every key comes from `value` (given the key's default and whether it is a
// number), CP932 face names kept as the table has them in UTF-8.
template <typename Value>
std::string EveryKey(Value value) {
  std::string text = "[StyleInfo]\r\nName=seed\r\nUser=seed\r\nInfo=seed\r\n";
  std::string section;
  for (const morvi::StyleKeyName& k : morvi::StyleKeyNames()) {
    if (k.section != section) text += "[" + (section = k.section) + "]\r\n";
    text += k.key + "=" + value(k) + "\r\n";
  }
  return text;
}

bool Write(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_style_seeds DATA_FOLDER LAYOUT_FOLDER INI_FOLDER\n");
    return 2;
  }
  const fs::path data = argv[1], layout = argv[2], ini = argv[3];
  std::error_code error;
  fs::create_directories(layout, error);
  fs::create_directories(ini, error);
  bool ok = true;
  for (const fs::directory_entry& e : fs::directory_iterator(data, error)) {
    if (e.path().extension() != ".style") continue;
    std::ifstream in(e.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string stem = "shipped-" + e.path().stem().string();
    ok &= Write(layout / (stem + ".style"), BoardPrefix(1920, 1080) + bytes);
    ok &= Write(layout / (stem + "-240x320.style"), BoardPrefix(240, 320) + bytes);
    ok &= Write(ini / (stem + ".ini"), bytes);
  }
  if (error) {
    std::fprintf(stderr, "make_style_seeds: %s: %s\n", data.c_str(), error.message().c_str());
    return 1;
  }
  using morvi::StyleKeyName;
  const std::string defaults = EveryKey([](const StyleKeyName& k) { return k.defaultText; });
  const std::string extreme = EveryKey([](const StyleKeyName& k) -> std::string {
    return k.numeric ? "-2147483648" : std::string(40, 'W');
  });
  const std::string huge = EveryKey(
      [](const StyleKeyName& k) -> std::string { return k.numeric ? "1e300" : std::string(); });
  for (const auto& [name, text] :
       {std::pair{"every-key-default", defaults}, std::pair{"every-key-extreme", extreme},
        std::pair{"every-key-huge", huge}}) {
    ok &= Write(layout / (std::string(name) + ".style"), BoardPrefix(1920, 1080) + text);
    ok &= Write(ini / (std::string(name) + ".ini"), text);
  }
  if (!ok) std::fprintf(stderr, "make_style_seeds: a seed could not be written\n");
  return ok ? 0 : 1;
}
