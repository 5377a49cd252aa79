#pragma once
// INI ("profile") files with the rules of the Windows profile functions: section and key
// names compare case-insensitively (ASCII letters), blanks around names and values are
// trimmed, a value in matching quotes (" or ') loses them, the first occurrence wins (of a
// section as of a key: a repeated section is not searched), lines starting with ';' are
// comments, and a write sets one key while keeping every other line of the file byte for
// byte. Rewrites are atomic.
//
// Encoding: a file that starts with a UTF-16 byte order mark is UTF-16 and stays so, as with
// Windows' profile functions; else a file that is valid UTF-8 (with or without BOM) is UTF-8,
// anything else is Shift_JIS (Windows code page 932); an ASCII-only or new file counts as
// CP932. Callers always see UTF-8; written keys take the file's encoding.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/atomic_file.h"
#include "text/text_encoding.h"
#include "text/utf16.h"

namespace morvi {

// Value of `key` in `section` of `file`, or `defaultValue` where the file, section or key is
// missing (a key present with an empty value gives ""). At most 254 bytes counted in
// Shift_JIS, whatever the file's encoding, never a split character. UTF-8.
std::string ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view defaultValue, const std::filesystem::path& file);

// Sets one key, creating the file, section or key as needed. Fails (and leaves the file as it
// was) on a name or value with a line break or NUL, on text that the file's encoding cannot
// hold (a CP932 file and "é"), on an edit after which the rest of the file would decode
// differently, on a file it could not read, and on any I/O error.
WriteResult WriteProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file);

// Several keys of one section in one atomic rewrite, in the given order.
WriteResult WriteProfileStrings(std::string_view section,
                                const std::vector<std::pair<std::string, std::string>>& values,
                                const std::filesystem::path& file);

// `text` cut at its first NUL; a text that has none, or begins with one, comes back whole.
std::string TrimAtNull(std::string_view text);

// Files larger than this are not read (their keys give the defaults) and not rewritten.
inline constexpr std::size_t kMaxProfileFileBytes = std::size_t{64} << 20;

struct ProfileKey {
  std::string_view key;
  std::string_view defaultValue;
};

struct ProfileSectionKeys {
  std::string_view section;
  std::vector<ProfileKey> keys;
};

// A profile file read once, for callers that read many keys (styles, settings). Lookups scan
// the file's bytes without building a copy of its lines, so a huge file costs its size once
// in memory and one pass per call.
class ProfileDocument {
 public:
  static ProfileDocument Load(const std::filesystem::path& file);

  std::string Read(std::string_view section, std::string_view key,
                   std::string_view defaultValue) const;
  // The keys of one section in one pass, same rules as Read; results in the order given.
  std::vector<std::string> ReadKeys(std::string_view section,
                                    const std::vector<ProfileKey>& keys) const;
  // Keys of several sections in one pass; one list of results for each section given.
  std::vector<std::vector<std::string>> ReadSections(
      const std::vector<ProfileSectionKeys>& sections) const;

 private:
  friend class ProfileEditor;
  enum class State { Missing, Loaded, Unreadable };

  State state_ = State::Missing;
  std::string reason_;  // why the file is Unreadable
  FileWriteError error_ = FileWriteError::Failed;
  SystemFailure system_;
  std::string bytes_;          // the whole file as read, BOM included (UTF-16 as UTF-8)
  std::size_t textStart_ = 0;  // after the BOM
  TextEncoding encoding_ = TextEncoding::Cp932;
  Utf16Order utf16_ = Utf16Order::None;  // the file's own form, when it is UTF-16
};

}  // namespace morvi
