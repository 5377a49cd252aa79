#pragma once
// What the last successful drop made its picture from, so that "morvi-cli refresh" can make
// it again for a new month. Kept in the settings file's own section "LastPicture"; the section
// "Setting" is never touched by it, so the file still means the same to the original program.
//
// File paths are written percent-encoded (every byte other than ASCII letters, digits, "-._~"
// and "/" as %XX), so that any file name, in any encoding, survives the INI rules and the
// file's own encoding, and the section stays ASCII. A path longer than one INI value may hold
// goes on in continuation keys: "Picture", then "Picture2", "Picture3", ... up to the first
// one that is missing or empty.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "profiles/ini_file.h"

namespace morvi {

inline constexpr const char* kLastPictureSection = "LastPicture";

struct LastPicture {
  std::string Picture;           // the dropped picture, full path
  std::int32_t BoardWidth = 0;   // px
  std::int32_t BoardHeight = 0;  // px
  bool RateHold = true;          // keep the picture's aspect ratio
  bool Fill = false;  // cover the board, ratio kept (no key, as records before it had: false)
  std::int16_t DrawPoint = 0;     // anchor: 0 top-left .. 3 bottom-right
  std::string StyleFile;          // full path; empty: the built-in style
  std::int16_t PanelPercent = 0;  // backing panel strength, %
  bool PanelAuto = false;         // each month's panel as strong as its texts need (no key: false)
  std::int16_t PictureType = 0;   // 0 BMP, 1 JPEG, 2 PNG
  std::int16_t Quality = 50;
  bool SetWallPaper = false;        // the picture was asked to become the wallpaper
  std::chrono::year_month Month{};  // the base month the calendar was drawn for
  // The day of Month the picture marks as today, when its style marks today (no key: 0,
  // nothing marked); refresh then makes it again on every other day.
  std::int16_t Day = 0;
  std::string OutputFile;  // the written picture, full path (the primary monitor's)
  // Several monitors: their layout as "WxH+X+Y,..." (primary first), each with its own picture
  // beside OutputFile. Empty: the one board of BoardWidth x BoardHeight. Records written
  // before it existed have no key and read as empty.
  std::string Monitors;
  friend bool operator==(const LastPicture&, const LastPicture&) = default;
};

enum class LastPictureStatus {
  Found,
  Missing,  // no file, no section, or no "Picture" key: nothing was recorded
  Broken,   // a key is missing or does not hold what we write
};

struct LastPictureLoad {
  LastPictureStatus status = LastPictureStatus::Missing;
  LastPicture record;  // when Found
  std::string badKey;  // when Broken: the first key at fault
};

LastPictureLoad LoadLastPicture(const std::filesystem::path& settingsFile);

// Rewrites the section in one atomic write; continuation keys that a longer earlier path left
// behind are emptied. Fails (file unchanged) like WriteProfileStrings, and for a path too
// long to record.
WriteResult SaveLastPicture(const std::filesystem::path& settingsFile, const LastPicture& record);

// The value encoding of the paths. DecodePathValue takes "%XX" (either case) and leaves other
// characters as they are (a hand-written plain path reads as itself); nullopt on a '%' that
// is not followed by two hex digits.
std::string EncodePathValue(std::string_view bytes);
std::optional<std::string> DecodePathValue(std::string_view value);

// "YYYY-MM" and back; nullopt unless exactly four digits, '-', two digits, month 1..12.
std::string MonthText(std::chrono::year_month month);
std::optional<std::chrono::year_month> ParseMonthText(std::string_view text);

}  // namespace morvi
