#include "profiles/last_picture.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "profiles/state_lock.h"
#include "text/number_text.h"

namespace morvi {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// One INI value holds 254 bytes; pieces stay well below it.
constexpr std::size_t kPieceChars = 240;
constexpr int kMaxPieces = 64;  // 15360 characters: more than PATH_MAX bytes, all encoded
// Never in a value (values hold no line break): tells a missing key from an empty one.
constexpr std::string_view kAbsent = "\n";

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string PieceKey(std::string_view key, int piece) {
  std::string name(key);
  if (piece > 1) name += std::to_string(piece);
  return name;
}

// Non-empty pieces of `key` as the file holds them now (0 when the key is missing).
int StoredPieces(const ProfileDocument& doc, std::string_view key) {
  int pieces = 0;
  while (pieces < kMaxPieces) {
    const std::string value = doc.Read(kLastPictureSection, PieceKey(key, pieces + 1), kAbsent);
    if (value == kAbsent || value.empty()) break;
    ++pieces;
  }
  return pieces;
}

// The value of a path key, its pieces joined; nullopt when absent, badly encoded or cut off.
std::optional<std::string> ReadPath(const ProfileDocument& doc, std::string_view key) {
  std::string encoded = doc.Read(kLastPictureSection, key, kAbsent);
  if (encoded == kAbsent) return std::nullopt;
  for (int piece = 2; !encoded.empty(); ++piece) {
    const std::string more = doc.Read(kLastPictureSection, PieceKey(key, piece), kAbsent);
    if (more == kAbsent || more.empty()) break;
    if (piece > kMaxPieces) return std::nullopt;
    encoded += more;
  }
  return DecodePathValue(encoded);
}

template <class Int>
std::optional<Int> ReadInteger(const ProfileDocument& doc, std::string_view key) {
  const std::string text = doc.Read(kLastPictureSection, key, kAbsent);
  const std::optional<double> number = ParseNumber(text);
  if (!number) return std::nullopt;
  if constexpr (sizeof(Int) == 2)
    return NearestInt16(*number);
  else
    return NearestInt32(*number);
}

}  // namespace

std::string EncodePathValue(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(bytes.size());
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      encoded += ch;
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

std::optional<std::string> DecodePathValue(std::string_view value) {
  std::string bytes;
  bytes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      bytes += value[i];
      continue;
    }
    if (i + 2 >= value.size()) return std::nullopt;
    const int high = HexDigit(value[i + 1]), low = HexDigit(value[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return bytes;
}

std::string MonthText(std::chrono::year_month month) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u", static_cast<int>(month.year()),
                static_cast<unsigned>(month.month()));
  return text;
}

std::optional<std::chrono::year_month> ParseMonthText(std::string_view text) {
  if (text.size() != 7 || text[4] != '-') return std::nullopt;
  int year = 0;
  unsigned month = 0;
  for (std::size_t i = 0; i < 7; ++i) {
    if (i == 4) continue;
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const int digit = text[i] - '0';
    if (i < 4)
      year = year * 10 + digit;
    else
      month = month * 10 + static_cast<unsigned>(digit);
  }
  const std::chrono::year_month ym{std::chrono::year{year}, std::chrono::month{month}};
  if (!ym.ok()) return std::nullopt;
  return ym;
}

LastPictureLoad LoadLastPicture(const std::filesystem::path& settingsFile) {
  LastPictureLoad load;
  const ProfileDocument doc = ProfileDocument::Load(settingsFile);
  if (doc.Read(kLastPictureSection, "Picture", kAbsent) == kAbsent) return load;
  load.status = LastPictureStatus::Broken;
  LastPicture& r = load.record;
  auto bad = [&](const char* key) {
    load.badKey = key;
    return load;
  };

  const std::optional<std::string> picture = ReadPath(doc, "Picture");
  if (!picture || picture->empty()) return bad("Picture");
  r.Picture = *picture;
  const auto width = ReadInteger<std::int32_t>(doc, "BoardWidth");
  if (!width || *width < 1) return bad("BoardWidth");
  r.BoardWidth = *width;
  const auto height = ReadInteger<std::int32_t>(doc, "BoardHeight");
  if (!height || *height < 1) return bad("BoardHeight");
  r.BoardHeight = *height;
  const auto rateHold = ReadInteger<std::int16_t>(doc, "RateHold");
  if (!rateHold) return bad("RateHold");
  r.RateHold = *rateHold != 0;
  // Morvi's later keys: absent in older records, false then.
  for (const auto& [key, field] :
       {std::pair{"Fill", &r.Fill}, std::pair{"PanelAuto", &r.PanelAuto}}) {
    if (doc.Read(kLastPictureSection, key, "").empty()) continue;
    const auto value = ReadInteger<std::int16_t>(doc, key);
    if (!value) return bad(key);
    *field = *value != 0;
  }
  const auto drawPoint = ReadInteger<std::int16_t>(doc, "DrawPoint");
  if (!drawPoint || *drawPoint < 0 || *drawPoint > 3) return bad("DrawPoint");
  r.DrawPoint = *drawPoint;
  const std::optional<std::string> style = ReadPath(doc, "StyleFile");
  if (!style) return bad("StyleFile");
  r.StyleFile = *style;
  const auto panel = ReadInteger<std::int16_t>(doc, "PanelPercent");
  if (!panel) return bad("PanelPercent");
  r.PanelPercent = *panel;
  const auto type = ReadInteger<std::int16_t>(doc, "PictureType");
  if (!type) return bad("PictureType");
  r.PictureType = *type;
  const auto quality = ReadInteger<std::int16_t>(doc, "Quality");
  if (!quality) return bad("Quality");
  r.Quality = *quality;
  const auto wallpaper = ReadInteger<std::int16_t>(doc, "SetWallPaper");
  if (!wallpaper) return bad("SetWallPaper");
  r.SetWallPaper = *wallpaper != 0;
  const auto month = ParseMonthText(doc.Read(kLastPictureSection, "Month", kAbsent));
  if (!month) return bad("Month");
  r.Month = *month;
  if (!doc.Read(kLastPictureSection, "Day", "").empty()) {
    const auto day = ReadInteger<std::int16_t>(doc, "Day");
    if (!day || *day < 0 || *day > 31) return bad("Day");
    r.Day = *day;
  }
  const std::optional<std::string> output = ReadPath(doc, "OutputFile");
  if (!output || output->empty()) return bad("OutputFile");
  r.OutputFile = *output;
  // Written as a path is, so that a long layout goes on in continuation keys.
  r.Monitors = ReadPath(doc, "Monitors").value_or("");

  load.status = LastPictureStatus::Found;
  return load;
}

WriteResult SaveLastPicture(const std::filesystem::path& settingsFile, const LastPicture& record) {
  // The continuation keys to empty are judged on the file that is then rewritten.
  const StateLock lock = StateLock::Acquire(settingsFile);
  if (lock.timedOut()) return {false, lock.reason(), FileWriteError::Busy};
  const ProfileDocument doc = ProfileDocument::Load(settingsFile);
  Values values;
  auto path = [&](const char* key, const std::string& bytes) -> bool {
    const std::string encoded = EncodePathValue(bytes);
    const std::size_t pieces = (encoded.size() + kPieceChars - 1) / kPieceChars;
    if (pieces > static_cast<std::size_t>(kMaxPieces)) return false;
    values.emplace_back(key, encoded.substr(0, kPieceChars));
    int piece = 2;
    for (std::size_t at = kPieceChars; at < encoded.size(); at += kPieceChars, ++piece)
      values.emplace_back(PieceKey(key, piece), encoded.substr(at, kPieceChars));
    // What a longer earlier value left must not be read as part of this one.
    for (const int stored = StoredPieces(doc, key); piece <= stored; ++piece)
      values.emplace_back(PieceKey(key, piece), "");
    return true;
  };
  auto number = [&](const char* key, long long value) {
    values.emplace_back(key, std::to_string(value));
  };

  bool fits = path("Picture", record.Picture);
  number("BoardWidth", record.BoardWidth);
  number("BoardHeight", record.BoardHeight);
  number("RateHold", record.RateHold ? 1 : 0);
  // Written once it is set, and then kept, so that records without it stay as they were.
  if (record.Fill || !doc.Read(kLastPictureSection, "Fill", "").empty())
    number("Fill", record.Fill ? 1 : 0);
  number("DrawPoint", record.DrawPoint);
  fits = path("StyleFile", record.StyleFile) && fits;
  number("PanelPercent", record.PanelPercent);
  if (record.PanelAuto || !doc.Read(kLastPictureSection, "PanelAuto", "").empty())
    number("PanelAuto", record.PanelAuto ? 1 : 0);
  number("PictureType", record.PictureType);
  number("Quality", record.Quality);
  number("SetWallPaper", record.SetWallPaper ? 1 : 0);
  values.emplace_back("Month", MonthText(record.Month));
  if (record.Day != 0 || !doc.Read(kLastPictureSection, "Day", "").empty())
    number("Day", record.Day);
  fits = path("OutputFile", record.OutputFile) && fits;
  // One board writes no layout, only empties one that an earlier drop left.
  if (!record.Monitors.empty() || StoredPieces(doc, "Monitors") > 0)
    fits = path("Monitors", record.Monitors) && fits;
  if (!fits) return {false, "a file path is too long to record", FileWriteError::TooLong};
  return WriteProfileStrings(kLastPictureSection, values, settingsFile);
}

}  // namespace morvi
