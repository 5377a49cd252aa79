#include "holidays/holiday_table.h"

#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

#include "text/number_text.h"
#include "text/text_encoding.h"

namespace morvi {
namespace {

struct RawHolidayFile {
  std::string bytes;
  bool readError = false;  // the bytes stop where reading failed
};

// Line ends are CR, CR LF and LF; the same bytes in CP932 and UTF-8 (neither encoding uses
// them inside a character), so lines can be counted before decoding.
class LineEndCounter {
 public:
  // Feeds bytes; gives the offset just past the line end that made `target` line ends, or
  // npos while fewer have been seen.
  std::size_t Feed(std::string_view bytes, std::size_t base, std::size_t target) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\r' || (c == '\n' && !afterCr_)) {
        if (++count_ == target) return base + i + 1;
      }
      afterCr_ = c == '\r';
    }
    return std::string_view::npos;
  }

 private:
  std::size_t count_ = 0;
  bool afterCr_ = false;
};

// Reads the file, but no further than the end of the first line past the table's limit:
// that line is a read failure whatever it holds, and nothing after it is read.
std::optional<RawHolidayFile> ReadHolidayFile(const std::filesystem::path& file) {
  std::error_code ec;
  // Only a regular file: a folder cannot be read, and a FIFO or device could block forever.
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  // Like the profile files: a larger one is not read at all.
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxHolidayFileBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;

  RawHolidayFile raw;
  LineEndCounter counter;
  constexpr std::size_t kChunk = 64 * 1024;
  char buffer[kChunk];
  for (;;) {
    in.read(buffer, kChunk);
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    const std::size_t base = raw.bytes.size();
    if (base + got > kMaxHolidayFileBytes) return std::nullopt;  // it grew while being read
    raw.bytes.append(buffer, got);
    const std::size_t stop =
        counter.Feed(std::string_view(buffer, got), base, kMaxHolidayEntries + 1);
    if (stop != std::string_view::npos) {
      raw.bytes.resize(stop);
      break;
    }
    if (got < kChunk) {
      raw.readError = in.bad();
      break;
    }
  }
  return raw;
}

// The comma-separated fields of one line, taken from the front.
class FieldCursor {
 public:
  explicit FieldCursor(std::string_view line) : rest_(line) {}

  // The next field, or nullopt when the line has no more fields.
  std::optional<std::string_view> Next() {
    if (done_) return std::nullopt;
    const std::size_t comma = rest_.find(',');
    if (comma == std::string_view::npos) {
      done_ = true;
      return rest_;
    }
    std::string_view field = rest_.substr(0, comma);
    rest_.remove_prefix(comma + 1);
    return field;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

// A text field: kept as it is, blanks included. A NUL is no text: the file is damaged
// (a tail of zeros after a crash, or a UTF-16 file).
bool ReadText(std::optional<std::string_view> field, std::string& to) {
  if (!field || field->find('\0') != std::string_view::npos) return false;
  to.assign(*field);
  return true;
}

bool ReadNumber(std::optional<std::string_view> field, std::int32_t& to) {
  if (!field) return false;
  const std::optional<double> number = ParseNumber(*field);
  if (!number) return false;
  const std::optional<std::int32_t> value = NearestInt32(*number);
  if (!value) return false;
  to = *value;
  return true;
}

// A year field that is missing or blank leaves its end of the range open, as a reader that
// knows only four fields sees it. One that holds anything else must be a year: read as "open",
// a typo would spread a one-off holiday over every year.
bool ReadYear(std::optional<std::string_view> field, std::int32_t& to) {
  if (!field || field->find_first_not_of(" \t") == std::string_view::npos) return true;
  std::int32_t year = 0;
  if (!ReadNumber(field, year) || year < kFirstHolidayYear || year > kLastHolidayYear) return false;
  to = year;
  return true;
}

// Fills `entry` field by field; false at the first field that is missing or bad, with the
// fields before it already filled. A line whose years are bad or reversed holds in no year:
// its rule is broken, and the file's message says so.
bool FillEntry(std::string_view line, HolidayEntry& entry) {
  FieldCursor fields(line);
  if (!(ReadText(fields.Next(), entry.Kind) && ReadNumber(fields.Next(), entry.Month) &&
        ReadNumber(fields.Next(), entry.Day) && ReadText(fields.Next(), entry.Name)))
    return false;
  std::int32_t first = kEveryYearBefore, last = kEveryYearAfter;
  if (!ReadYear(fields.Next(), first) || !ReadYear(fields.Next(), last) || first > last) {
    entry.FirstYear = kEveryYearAfter;
    entry.LastYear = kEveryYearBefore;
    return false;
  }
  entry.FirstYear = first;
  entry.LastYear = last;
  return true;
}

}  // namespace

HolidayLoadResult LoadHolidays(const std::filesystem::path& file) {
  HolidayLoadResult result;
  result.path = file;
  std::optional<RawHolidayFile> raw = ReadHolidayFile(file);
  if (!raw) {
    result.error = HolidayLoadError::Open;
    return result;
  }
  std::string_view bytes = raw->bytes;
  if (raw->readError) {
    // The line that was being read when the read failed is not a line of the file.
    const std::size_t lastEnd = bytes.find_last_of("\r\n");
    bytes = bytes.substr(0, lastEnd == std::string_view::npos ? 0 : lastEnd + 1);
  }
  // Invalid CP932 bytes become U+FFFD: the rest of the line still reads.
  const DecodedText decoded = DecodeFileText(bytes);
  const std::string_view text = decoded.utf8;

  std::vector<HolidayEntry>& entries = result.table.Holidays;
  std::size_t pos = 0;
  std::size_t line = 0;
  auto fail = [&](std::size_t at) {
    result.error = HolidayLoadError::Read;
    result.badLine = at;
  };
  while (pos < text.size()) {
    ++line;
    if (line > kMaxHolidayEntries) {
      fail(line);
      break;
    }
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view content = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size()) pos += text.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
    // The entry is added before its fields are read, so a bad line leaves its partial entry.
    if (!FillEntry(content, entries.emplace_back())) {
      fail(line);
      break;
    }
  }
  if (raw->readError && result.error == HolidayLoadError::None) fail(line + 1);
  return result;
}

}  // namespace morvi
