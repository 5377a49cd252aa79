#pragma once
// The holiday table read from the holiday file: one rule per line, in file order.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace morvi {

inline constexpr std::int32_t kEveryYearBefore = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kEveryYearAfter = std::numeric_limits<std::int32_t>::max();
// The years a year field may give.
inline constexpr std::int32_t kFirstHolidayYear = 1;
inline constexpr std::int32_t kLastHolidayYear = 9999;

struct HolidayEntry {
  std::string Kind;  // kind word, compared exactly ("FIX", "HAPPY", ...)
  std::int32_t Month = 0;
  std::int32_t Day = 0;
  std::string Name;  // UTF-8
  // The years in which the rule holds, both included; open-ended when the line gives none,
  // and none at all (first after last) on a line whose years are broken.
  std::int32_t FirstYear = kEveryYearBefore;
  std::int32_t LastYear = kEveryYearAfter;

  bool HoldsIn(std::int32_t year) const { return FirstYear <= year && year <= LastYear; }
};

struct HolidayTable {
  // Entry n of the file (1-based) is Holidays[n - 1]; at most 32767 entries.
  std::vector<HolidayEntry> Holidays;
  std::int16_t HolidayCount() const { return static_cast<std::int16_t>(Holidays.size()); }
};

constexpr std::size_t kMaxHolidayEntries = 32767;
// A larger holiday file is not read (an Open failure), as a larger profile file is not.
constexpr std::uintmax_t kMaxHolidayFileBytes = std::uintmax_t{64} << 20;

enum class HolidayLoadError {
  None,
  Open,  // missing, unreadable or not a regular file: the table stays empty
  Read,  // a bad line or a read error: the table keeps the entries read before it
};

struct HolidayLoadResult {
  HolidayTable table;
  HolidayLoadError error = HolidayLoadError::None;
  std::filesystem::path path;  // the file that was read, for the message
  std::size_t badLine = 0;     // 1-based line number of the read failure, 0 when none
};

// Reads the holiday file. Lines end at CR, CR LF or LF; the last needs no line end. Each line
// is cut at its commas into Kind, Month, Day, Name, FirstYear and LastYear (further fields
// ignored); texts are kept as they are, numbers go to the nearest integer with halves to even.
// A year field that is missing or blank leaves that end of the range open, as a reader that
// knows only four fields sees it: a four-field line holds in every year. The file is UTF-8 when
// DetectTextEncoding says so, otherwise CP932, whose invalid bytes become U+FFFD. A line that
// lacks a field, has a Month or Day that is not a number, holds a NUL byte in its first four
// fields, or has a year field that is not a year from 1 to 9999 or a first year after its last
// is a read failure: its entry stays with the fields before the bad one (with bad years, it
// holds in no year), and no later line is read. A line past the 32767th, or one that cannot be
// read from the disk, is a read failure that adds no entry.
HolidayLoadResult LoadHolidays(const std::filesystem::path& file);

}  // namespace morvi
