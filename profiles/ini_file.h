#pragma once
// INI ("profile") files with the rules of the Windows profile functions: section and key
// names compare case-insensitively, blanks around names and values are trimmed, a value in
// matching quotes loses them, the first occurrence wins, and a write sets one key while
// keeping every other line of the file as it was. Rewrites are atomic.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvi {

struct ProfileWriteResult {
  bool ok = true;
  std::string reason;  // technical detail (system error text) when !ok
};

// Value of `key` in `section` of `file`, or `defaultValue` where the file, section or key is
// missing. At most 254 bytes of the file's encoding, never a split character. UTF-8.
std::string ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view defaultValue, const std::filesystem::path& file);

ProfileWriteResult WriteProfileString(std::string_view section, std::string_view key,
                                      std::string_view value, const std::filesystem::path& file);

// Several keys of one section in one atomic rewrite, in the given order.
ProfileWriteResult WriteProfileStrings(
    std::string_view section, const std::vector<std::pair<std::string, std::string>>& values,
    const std::filesystem::path& file);

// `text` cut at its first NUL; a text that has none, or begins with one, comes back whole.
std::string TrimAtNull(std::string_view text);

// A profile file read once, for callers that read many keys (styles).
class ProfileDocument {
 public:
  static ProfileDocument Load(const std::filesystem::path& file);
  std::string Read(std::string_view section, std::string_view key,
                   std::string_view defaultValue) const;

 private:
  struct Entry {
    std::string section, key, value;
  };
  std::vector<Entry> entries_;  // first occurrence wins, so lookups scan in order
  bool cp932_ = true;           // value limit is counted in the file's own bytes
};

}  // namespace morvi
