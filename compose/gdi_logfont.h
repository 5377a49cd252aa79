#pragma once
// The parts of GDI's LOGFONT and DrawText that the calendar relies on. Pure: no Qt.

#include <cstdint>
#include <string>

namespace morvi {

// DrawText flags.
constexpr std::uint32_t kDtCenter = 1;
constexpr std::uint32_t kDtVCenter = 4;
constexpr std::uint32_t kDtSingleLine = 32;

constexpr std::int32_t kFwNormal = 400;
constexpr std::int32_t kFwCalendarBold = 1200;  // heavier than FW_BOLD (700)

// A font as LOGFONT would hold it.
struct LogFont {
  // > 0: cell height (ascent + descent), px; < 0: em height, px; 0: the default size.
  std::int32_t lfHeight = 0;
  // Average character width, px; 0: the face's own.
  std::int32_t lfWidth = 0;
  std::int32_t lfWeight = 0;  // 400 normal .. 1200
  bool lfItalic = false;
  std::string faceName;  // UTF-8; at most 31 bytes in CP932, as the 32-byte field allows
  bool operator==(const LogFont&) const = default;
};

}  // namespace morvi
