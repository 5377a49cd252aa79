#include "tests/support/test_support.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace morvi::test {

TempDir::TempDir() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "morvi-test-";
    for (int i = 0; i < 10; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    std::error_code ec;
    if (std::filesystem::create_directory(base / name, ec)) {
      path_ = base / name;
      std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, ec);
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

namespace {

// Removes a tree entry by entry. Not std::filesystem::remove_all: with MinGW under Wine it
// waits for ever on a file that another handle still holds open.
void RemoveTree(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) {
    std::vector<std::filesystem::path> entries;
    for (auto it = std::filesystem::directory_iterator(path, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
      entries.push_back(it->path());
    for (const std::filesystem::path& entry : entries) RemoveTree(entry);
  }
  std::filesystem::remove(path, ec);
}

}  // namespace

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  RemoveTree(path_);
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::filesystem::path SourceDataDir() { return std::filesystem::path(MORVI_SOURCE_DIR) / "data"; }
std::filesystem::path FixturePath(std::string_view relative) {
  return std::filesystem::path(MORVI_SOURCE_DIR) / "tests" / relative;
}
std::filesystem::path BinDir() { return MORVI_BIN_DIR; }
std::filesystem::path BinProgram(std::string_view name) {
  return BinDir() / (std::string(name) + MORVI_EXE_SUFFIX);
}

std::vector<std::vector<std::string>> ReadToolCalls(const std::filesystem::path& file) {
  std::vector<std::vector<std::string>> calls;
  std::vector<std::string> call;
  std::string arg;
  for (char c : ReadFile(file)) {
    if (c == '\0') {
      call.push_back(std::move(arg));
      arg.clear();
    } else if (c == '\x1e') {
      calls.push_back(std::move(call));
      call.clear();
    } else {
      arg += c;
    }
  }
  return calls;
}

}  // namespace morvi::test
