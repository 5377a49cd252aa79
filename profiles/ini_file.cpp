#include "profiles/ini_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "files/atomic_file.h"
#include "files/path_text.h"
#include "files/read_file.h"
#include "profiles/state_lock.h"
#include "text/ascii_case.h"
#include "text/number_text.h"

namespace morvi {
namespace {

// The original read values through a 255-byte buffer: 254 bytes and the closing NUL.
constexpr std::size_t kValueLimit = 254;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kNewFileLineEnd = "\r\n";

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// CP932 pairs a lead byte with a trail byte, and the trail range holds ASCII letters, '[',
// '\\' and ']'. So CP932 text is walked character by character wherever such a byte matters.
// The bytes the parser splits on (line ends, blanks, '=', ';', quotes) lie below 0x40 and are
// never trail bytes. In UTF-8 no ASCII byte occurs inside a character, so bytes will do.
bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsCp932Trail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

std::size_t CharLength(std::string_view s, std::size_t i, bool cp932) {
  if (cp932 && IsCp932Lead(Byte(s[i])) && i + 1 < s.size() && IsCp932Trail(Byte(s[i + 1])))
    return 2;
  return 1;
}

// Names compare with ASCII letters folded, character by character.
bool NamesEqual(std::string_view a, std::string_view b, bool cp932) {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  while (i < a.size()) {
    const std::size_t n = CharLength(a, i, cp932);
    if (n != CharLength(b, i, cp932)) return false;
    if (n == 1) {
      if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    } else if (a[i] != b[i] || a[i + 1] != b[i + 1]) {
      return false;
    }
    i += n;
  }
  return true;
}

// The longest prefix of `s` that the original's 254-byte buffer held, cut between
// characters. Its bytes were Shift_JIS, so a UTF-8 file's value is measured as Shift_JIS
// too: the same text is cut at the same character in either encoding.
std::string_view CutToLimit(std::string_view s, bool cp932) {
  if (s.size() <= kValueLimit) return s;
  if (cp932) {
    std::size_t i = 0;
    while (i < s.size()) {
      const std::size_t n = CharLength(s, i, true);
      if (i + n > kValueLimit) break;
      i += n;
    }
    return s.substr(0, i);
  }
  return Utf8PrefixWithinCp932Bytes(s, kValueLimit);
}

// A value as the reader gives it: blanks trimmed, one pair of matching quotes removed, and
// ended at a NUL as the platform's C strings were.
std::string_view CleanValue(std::string_view raw) {
  raw = TrimBlanks(raw);
  if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
    raw = raw.substr(1, raw.size() - 2);
  if (const std::size_t nul = raw.find('\0'); nul != std::string_view::npos)
    raw = raw.substr(0, nul);
  return raw;
}

enum class LineKind { Other, Section, Key };

struct Line {
  std::size_t begin = 0;       // offsets into the file's bytes
  std::size_t contentEnd = 0;  // where the line end starts
  std::size_t end = 0;         // after the line end (CR LF, LF or CR)
  LineKind kind = LineKind::Other;
  std::string_view name;   // section or key name, trimmed
  std::size_t equals = 0;  // Key: offset of the '='
};

// Classifies a line whose bounds are set. Key lines are parsed only when `wantKeys`: outside
// the sections asked for, only headers matter.
void ParseLine(std::string_view bytes, Line& line, bool cp932, bool wantKeys) {
  const char* p = bytes.data() + line.begin;
  const char* const end = bytes.data() + line.contentEnd;
  while (p < end && IsBlank(*p)) ++p;
  line.kind = LineKind::Other;
  if (p == end || *p == ';') return;
  const std::string_view content(p, static_cast<std::size_t>(end - p));
  if (*p == '[') {
    // The name runs to the last ']' of the line; text after it is ignored.
    std::size_t close = std::string_view::npos;
    if (cp932) {
      for (std::size_t i = 1; i < content.size(); i += CharLength(content, i, true))
        if (content[i] == ']') close = i;
    } else {
      close = content.rfind(']');
    }
    if (close == std::string_view::npos) return;
    line.kind = LineKind::Section;
    line.name = TrimBlanks(content.substr(1, close - 1));
    return;
  }
  if (!wantKeys) return;
  const std::size_t equals = content.find('=');
  if (equals == std::string_view::npos) return;
  line.name = TrimBlanks(content.substr(0, equals));
  if (line.name.empty()) return;
  line.kind = LineKind::Key;
  line.equals = static_cast<std::size_t>(p - bytes.data()) + equals;
}

// Walks the lines of the text part of a file.
class LineReader {
 public:
  LineReader(std::string_view bytes, std::size_t start) : bytes_(bytes), pos_(start) {}
  // The next line's bounds; ParseLine classifies it.
  bool Next(Line& line) {
    if (pos_ >= bytes_.size()) return false;
    const char* const base = bytes_.data();
    const std::size_t left = bytes_.size() - pos_;
    // memchr keeps a pass over a file of tens of megabytes fast.
    const void* lf = std::memchr(base + pos_, '\n', left);
    std::size_t i =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : bytes_.size();
    if (const void* cr = std::memchr(base + pos_, '\r', i - pos_))
      i = static_cast<std::size_t>(static_cast<const char*>(cr) - base);
    line.begin = pos_;
    line.contentEnd = i;
    if (i < bytes_.size()) {
      if (bytes_[i] == '\r' && i + 1 < bytes_.size() && bytes_[i + 1] == '\n') ++i;
      ++i;
    }
    line.end = pos_ = i;
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_;
};

// Names in the file's encoding; an empty name cannot be in a file.
struct SectionQuery {
  std::string name;
  std::vector<std::string> keys;
};

// What a pass found for one section: its first occurrence, and in it the first line of each
// wanted key.
struct SectionScan {
  bool found = false;
  std::size_t headerEnd = 0;   // after the header line
  std::size_t lastKeyEnd = 0;  // after the section's last key line (headerEnd if none)
  std::vector<std::optional<Line>> hits;
};

// One pass for all queries. With `wholeSections` the pass also walks each found section to
// its end, for lastKeyEnd; otherwise it stops once everything asked for is found.
class SectionScanner {
 public:
  SectionScanner(const std::vector<SectionQuery>& queries, bool cp932, bool wholeSections)
      : queries_(queries),
        cp932_(cp932),
        wholeSections_(wholeSections),
        scans_(queries.size()),
        missingKeys_(queries.size()) {
    for (std::size_t q = 0; q < queries.size(); ++q) {
      scans_[q].hits.resize(queries[q].keys.size());
      missingKeys_[q] = queries[q].keys.size();
      if (!queries[q].name.empty()) ++sectionsLeft_;
    }
  }

  std::vector<SectionScan> Scan(std::string_view bytes, std::size_t start) {
    LineReader reader(bytes, start);
    Line line;
    while (sectionsLeft_ > 0 || !active_.empty()) {
      if (!reader.Next(line)) break;
      ParseLine(bytes, line, cp932_, !active_.empty());
      if (line.kind == LineKind::Section) {
        if (!EnterSection(line)) break;
      } else if (line.kind == LineKind::Key && !active_.empty()) {
        TakeKey(line);
      }
    }
    return std::move(scans_);
  }

 private:
  // False when no section is left to find.
  bool EnterSection(const Line& line) {
    active_.clear();
    activeMissing_ = 0;
    if (sectionsLeft_ == 0) return false;
    for (std::size_t q = 0; q < queries_.size(); ++q) {
      // Only the first section of a name counts; later ones are not searched.
      if (scans_[q].found || queries_[q].name.empty() ||
          !NamesEqual(line.name, queries_[q].name, cp932_))
        continue;
      scans_[q].found = true;
      scans_[q].headerEnd = scans_[q].lastKeyEnd = line.end;
      active_.push_back(q);
      activeMissing_ += missingKeys_[q];
      --sectionsLeft_;
    }
    return true;
  }

  void TakeKey(const Line& line) {
    for (std::size_t q : active_) {
      scans_[q].lastKeyEnd = line.end;
      if (missingKeys_[q] > 0) MatchKey(q, line);
    }
    if (!wholeSections_ && activeMissing_ == 0) active_.clear();
  }

  void MatchKey(std::size_t q, const Line& line) {
    const std::vector<std::string>& keys = queries_[q].keys;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (line.name.size() == keys[k].size() && !scans_[q].hits[k] &&
          NamesEqual(line.name, keys[k], cp932_)) {
        scans_[q].hits[k] = line;
        --missingKeys_[q];
        --activeMissing_;
        return;
      }
    }
  }

  const std::vector<SectionQuery>& queries_;
  const bool cp932_;
  const bool wholeSections_;
  std::vector<SectionScan> scans_;
  std::vector<std::size_t> missingKeys_;
  std::size_t sectionsLeft_ = 0;
  std::vector<std::size_t> active_;  // queries whose section the pass is in
  std::size_t activeMissing_ = 0;
};

std::vector<SectionScan> ScanSections(std::string_view bytes, std::size_t start, bool cp932,
                                      const std::vector<SectionQuery>& queries,
                                      bool wholeSections) {
  return SectionScanner(queries, cp932, wholeSections).Scan(bytes, start);
}

bool IsCp932(TextEncoding encoding) { return encoding == TextEncoding::Cp932; }

// The text in the file's encoding; nullopt when that encoding cannot hold it.
// ASCII is the same in every encoding here, and most names and values are ASCII.
std::optional<std::string> ToFile(std::string_view utf8, TextEncoding encoding) {
  if (IsAscii(utf8)) return std::string(utf8);
  return EncodeText(utf8, encoding);
}

std::string FromFile(std::string_view bytes, TextEncoding encoding) {
  if (IsAscii(bytes)) return std::string(bytes);
  // A byte that is not UTF-8 in a file with a BOM becomes U+FFFD, as in CP932.
  return IsCp932(encoding) ? Cp932ToUtf8(bytes) : Utf8WithReplacements(bytes);
}

// The default goes through the same 254-byte buffer as a value.
std::string CutDefault(std::string_view defaultValue, TextEncoding encoding) {
  if (defaultValue.size() <= kValueLimit) return std::string(defaultValue);
  if (std::optional<std::string> encoded = ToFile(defaultValue, encoding))
    return FromFile(CutToLimit(*encoded, IsCp932(encoding)), encoding);
  return std::string(CutToLimit(defaultValue, false));
}

std::string SystemError(const std::string& what, const std::filesystem::path& file, int error) {
  return what + " " + PathText(file) + ": " + std::strerror(error);
}

}  // namespace

ProfileDocument ProfileDocument::Load(const std::filesystem::path& file) {
  using Status = RegularFileRead::Status;
  ProfileDocument doc;
  RegularFileRead read = ReadRegularFile(file, kMaxProfileFileBytes);
  switch (read.status) {
    case Status::Missing:
      return doc;
    case Status::NotRegularFile:
      doc.state_ = State::Unreadable;
      doc.reason_ = "not a regular file: " + PathText(file);
      doc.error_ = FileWriteError::NotRegularFile;
      return doc;
    case Status::TooLarge:
      doc.state_ = State::Unreadable;
      doc.reason_ = "file too large (over 64 MiB): " + PathText(file);
      doc.system_ = {PathText(file), EFBIG};
      return doc;
    case Status::Failed:
      doc.state_ = State::Unreadable;
      doc.reason_ = SystemError(read.step, file, read.error);
      doc.system_ = {PathText(file), read.error};
      return doc;
    case Status::Read:
      break;
  }
  doc.state_ = State::Loaded;
  doc.bytes_ = std::move(read.bytes);
  // A UTF-16 file is read and edited as UTF-8 with a BOM, and written back as it came.
  if (const Utf16Order order = Utf16OrderOf(doc.bytes_); order != Utf16Order::None) {
    std::optional<std::string> text = Utf16FileToUtf8(doc.bytes_, order);
    if (!text) {
      doc.state_ = State::Unreadable;
      doc.reason_ = "not UTF-16 text after its byte order mark: " + PathText(file);
      doc.bytes_.clear();
      return doc;
    }
    doc.bytes_ = std::string(kUtf8Bom) + *text;
    doc.utf16_ = order;
  }
  doc.encoding_ = DetectTextEncoding(doc.bytes_);
  if (doc.encoding_ == TextEncoding::Utf8Bom) doc.textStart_ = kUtf8Bom.size();
  return doc;
}

std::vector<std::vector<std::string>> ProfileDocument::ReadSections(
    const std::vector<ProfileSectionKeys>& sections) const {
  const bool cp932 = IsCp932(encoding_);
  // A name that the file's encoding cannot hold cannot be in the file: it stays empty.
  auto encoded = [&](std::string_view name) {
    return ToFile(TrimBlanks(name), encoding_).value_or(std::string());
  };
  std::vector<SectionQuery> queries;
  for (const ProfileSectionKeys& s : sections) {
    SectionQuery& q = queries.emplace_back();
    q.name = encoded(s.section);
    for (const ProfileKey& k : s.keys) q.keys.push_back(encoded(k.key));
  }
  std::vector<SectionScan> scans;
  if (state_ == State::Loaded) scans = ScanSections(bytes_, textStart_, cp932, queries, false);

  std::vector<std::vector<std::string>> results(sections.size());
  for (std::size_t q = 0; q < sections.size(); ++q) {
    const std::vector<ProfileKey>& keys = sections[q].keys;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (!scans.empty() && scans[q].hits[k]) {
        const Line& line = *scans[q].hits[k];
        const std::string_view raw =
            std::string_view(bytes_).substr(line.equals + 1, line.contentEnd - line.equals - 1);
        results[q].push_back(FromFile(CutToLimit(CleanValue(raw), cp932), encoding_));
      } else {
        results[q].push_back(CutDefault(keys[k].defaultValue, encoding_));
      }
    }
  }
  return results;
}

std::vector<std::string> ProfileDocument::ReadKeys(std::string_view section,
                                                   const std::vector<ProfileKey>& keys) const {
  return std::move(ReadSections({{section, keys}}).front());
}

std::string ProfileDocument::Read(std::string_view section, std::string_view key,
                                  std::string_view defaultValue) const {
  return std::move(ReadKeys(section, {{key, defaultValue}}).front());
}

// Edits the bytes of a loaded document in place, one key at a time.
class ProfileEditor {
 public:
  explicit ProfileEditor(ProfileDocument& doc) : doc_(doc) {}

  // Reads the file, sets the keys in order, and replaces the file in one rewrite.
  static WriteResult Write(std::string_view section,
                           const std::vector<std::pair<std::string_view, std::string_view>>& values,
                           const std::filesystem::path& file) {
    // Read, change and write as one step against every other Morvi run.
    const StateLock lock = StateLock::Acquire(file);
    if (lock.timedOut()) return {false, lock.reason(), FileWriteError::Busy};
    ProfileDocument doc = ProfileDocument::Load(file);
    if (doc.state_ == ProfileDocument::State::Unreadable)
      return {false, doc.reason_, doc.error_, doc.system_};
    ProfileEditor editor(doc);
    for (const auto& [key, value] : values) {
      WriteResult set = editor.Set(section, key, value);
      if (!set.ok) return set;
    }
    // The encoding is told from the bytes, so an edit could change how the rest of the file
    // reads: removing the only byte that is not UTF-8, or writing CP932 bytes that happen to
    // form UTF-8. Such a write is refused rather than have other keys change their text.
    if (DetectTextEncoding(doc.bytes_) != doc.encoding_ && !IsAscii(doc.bytes_))
      return {false, "the file would no longer read in its encoding (Shift_JIS or UTF-8)",
              FileWriteError::NotEncodable};
    if (doc.utf16_ == Utf16Order::None) return WriteFileAtomically(file, doc.bytes_);
    const std::optional<std::string> utf16 =
        Utf8ToUtf16File(std::string_view(doc.bytes_).substr(kUtf8Bom.size()), doc.utf16_);
    if (!utf16) return {false, "the file would no longer read as UTF-16"};
    return WriteFileAtomically(file, *utf16);
  }

  // Whether the key was set; otherwise why not.
  WriteResult Set(std::string_view section, std::string_view key, std::string_view value) {
    const auto refused = [](std::string why, FileWriteError error = FileWriteError::Failed) {
      return WriteResult{false, std::move(why), error};
    };
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    if (section.empty()) return refused("empty section name");
    if (key.empty()) return refused("empty key name");
    auto breaks = [](std::string_view s) {
      return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
    };
    if (breaks(section) || breaks(key) || breaks(value))
      return refused("line break or NUL in a section name, key name or value");
    if (key.find('=') != std::string_view::npos || key.front() == ';' || key.front() == '[')
      return refused("key name cannot be written: " + std::string(key));

    const TextEncoding encoding = doc_.encoding_;
    std::optional<std::string> fileSection = ToFile(section, encoding);
    std::optional<std::string> fileKey = ToFile(key, encoding);
    std::optional<std::string> fileValue = ToFile(Quoted(value), encoding);
    if (!fileSection || !fileKey || !fileValue)
      return refused("text that Shift_JIS (CP932) cannot hold, for a file in that encoding",
                     FileWriteError::NotEncodable);

    std::string& bytes = doc_.bytes_;
    const std::string eol = LineEnd();
    const SectionScan scan =
        ScanSections(bytes, doc_.textStart_, IsCp932(encoding), {{*fileSection, {*fileKey}}}, true)
            .front();
    if (scan.found && scan.hits[0]) {
      // Keep the key's own spelling and the blanks after '='; replace only the value.
      const Line& line = *scan.hits[0];
      std::size_t valueStart = line.equals + 1;
      while (valueStart < line.contentEnd && IsBlank(bytes[valueStart])) ++valueStart;
      bytes.replace(valueStart, line.contentEnd - valueStart, *fileValue);
    } else if (scan.found) {
      std::string text = *fileKey + "=" + *fileValue + eol;
      const std::size_t at = scan.lastKeyEnd;
      if (at > doc_.textStart_ && !IsLineEnd(bytes[at - 1])) text.insert(0, eol);
      bytes.insert(at, text);
    } else {
      std::string text = "[" + *fileSection + "]" + eol + *fileKey + "=" + *fileValue + eol;
      if (bytes.size() > doc_.textStart_ && !IsLineEnd(bytes.back())) text.insert(0, eol);
      bytes += text;
    }
    return {};
  }

 private:
  // A value that the reader would trim or unquote is written in quotes, so it reads back
  // exactly as given.
  static std::string Quoted(std::string_view value) {
    const bool trimmed = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    if (trimmed || quoted) return "\"" + std::string(value) + "\"";
    return std::string(value);
  }

  // New lines take the file's first line end; a new or one-line file gets CR LF.
  std::string LineEnd() const {
    const std::string_view bytes = doc_.bytes_;
    const std::size_t at = bytes.find_first_of("\r\n", doc_.textStart_);
    if (at == std::string_view::npos) return std::string(kNewFileLineEnd);
    if (bytes[at] == '\r') return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? "\r\n" : "\r";
    return "\n";
  }

  ProfileDocument& doc_;
};

std::string ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view defaultValue, const std::filesystem::path& file) {
  return ProfileDocument::Load(file).Read(section, key, defaultValue);
}

WriteResult WriteProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file) {
  return ProfileEditor::Write(section, {{key, value}}, file);
}

WriteResult WriteProfileStrings(std::string_view section,
                                const std::vector<std::pair<std::string, std::string>>& values,
                                const std::filesystem::path& file) {
  std::vector<std::pair<std::string_view, std::string_view>> views(values.begin(), values.end());
  return ProfileEditor::Write(section, views, file);
}

std::string TrimAtNull(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul == std::string_view::npos || nul == 0) return std::string(text);
  return std::string(text.substr(0, nul));
}

}  // namespace morvi
