#include "compose/backing_panel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

namespace morvi {
namespace {

static_assert(std::endian::native == std::endian::little,
              "pixels are read as bytes blue, green, red, reserved");

constexpr std::uint32_t kReservedMask = 0xFF000000u;

// Strength as a share in per cent. Callers pass 1..100; more than 100 acts as 100 and less
// than 0 as 0, so every channel stays within 0..255.
std::int32_t ClampPercent(std::int16_t percent) {
  return std::clamp<std::int32_t>(percent, 0, 100);
}

}  // namespace

std::int64_t ReadBoardPixels(const Board& board, std::vector<std::uint32_t>& buffer) {
  const Rgb32Image& image = board.Image();
  if (image.IsNull()) return -1;
  const std::int64_t w = image.Width();
  const std::int64_t h = image.Height();
  try {
    buffer.resize(static_cast<std::size_t>(w * h));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // Rows bottom-up: board row Y goes to buffer row h - 1 - Y.
  for (std::int64_t y = 0; y < h; ++y) {
    std::memcpy(buffer.data() + (h - 1 - y) * w, image.Row(static_cast<std::int32_t>(y)),
                static_cast<std::size_t>(w) * 4);
  }
  return w * h;
}

std::int32_t WriteBoardPixels(Board& board, const std::vector<std::uint32_t>& buffer) {
  Rgb32Image& image = board.Image();
  if (image.IsNull()) return -1;
  const std::int64_t w = image.Width();
  const std::int64_t h = image.Height();
  if (static_cast<std::int64_t>(buffer.size()) != w * h) return -1;
  for (std::int64_t y = 0; y < h; ++y) {
    std::uint32_t* row = image.Row(static_cast<std::int32_t>(y));
    const std::uint32_t* src = buffer.data() + (h - 1 - y) * w;
    // The reserved byte is not part of the picture (GDI ignores it on a device bitmap);
    // the board's pixels have 0xFF there.
    for (std::int64_t x = 0; x < w; ++x) row[x] = src[x] | kReservedMask;
  }
  return 0;
}

// BackColor is 0x00BBGGRR; a value outside 0..16777215 is taken by its low 24 bits, as the
// colour it spells there (-1 is white), so every component stays 0..255.
PanelColor PanelParts(std::int32_t backColor, std::int16_t percent) {
  const auto color = static_cast<std::uint32_t>(backColor) & 0xFFFFFFu;
  const std::int32_t p = ClampPercent(percent);
  auto part = [p](std::uint32_t component) {
    // nearbyint rounds halves to even under the default rounding mode.
    return static_cast<std::int32_t>(std::nearbyint((component / 100.0) * p));
  };
  return {part(color & 0xFFu), part((color >> 8) & 0xFFu), part(color >> 16)};
}

std::uint8_t BlendChannel(std::uint8_t b, std::int32_t part, std::int16_t percent) {
  const std::int32_t q = 100 - ClampPercent(percent);
  const auto picture = static_cast<std::int32_t>(std::floor((b / 100.0) * q));
  return static_cast<std::uint8_t>(std::clamp(part + picture, 0, 255));
}

// Tints the board's pixels in place, which gives exactly what reading the whole board,
// tinting the buffer and writing it back would, without moving w x h x 4 bytes twice: only
// the rectangle's pixels are touched. The board's real size bounds every access; the
// style's BoardWidth/BoardHeight, which the pipeline sets to that size, decide what counts
// as on the board.
bool BlendBackingPanel(Board& board, const Style& style, std::int32_t left, std::int32_t top,
                       std::int32_t width, std::int32_t height) {
  Rgb32Image& image = board.Image();
  if (image.IsNull()) return false;

  const PanelColor parts = PanelParts(style.BackColor, style.PanelPercent);
  // One table per channel: byte b -> part + floor((b / 100) * q), the same for every pixel.
  std::array<std::array<std::uint8_t, 256>, 3> table{};
  const std::array<std::int32_t, 3> partOf{parts.blue, parts.green, parts.red};
  for (std::size_t c = 0; c < 3; ++c)
    for (std::size_t b = 0; b < 256; ++b)
      table[c][b] = BlendChannel(static_cast<std::uint8_t>(b), partOf[c], style.PanelPercent);

  const std::int64_t boardW = std::min<std::int64_t>(style.BoardWidth, image.Width());
  const std::int64_t boardH = std::min<std::int64_t>(style.BoardHeight, image.Height());
  const std::int64_t x0 = left;
  const std::int64_t y0 = top;
  const std::int64_t x1 = x0 + std::max<std::int64_t>(width, 0);
  const std::int64_t y1 = y0 + std::max<std::int64_t>(height, 0);
  const std::int64_t cx0 = std::max<std::int64_t>(x0, 0);
  const std::int64_t cy0 = std::max<std::int64_t>(y0, 0);
  const std::int64_t cx1 = std::min(x1, std::max<std::int64_t>(boardW, 0));
  const std::int64_t cy1 = std::min(y1, std::max<std::int64_t>(boardH, 0));
  // Every pixel of the rectangle on the board, or the rectangle empty.
  const bool inside = x1 <= x0 || y1 <= y0 || (cx0 == x0 && cy0 == y0 && cx1 == x1 && cy1 == y1);

  // No panel below 1 %: the picture share alone, floor((b / 100) x 100), would still take
  // some channels one down (29 gives 28), so nothing is touched.
  if (style.PanelPercent < 1) return inside;
  for (std::int64_t y = cy0; y < cy1; ++y) {
    auto* px = reinterpret_cast<std::uint8_t*>(image.Row(static_cast<std::int32_t>(y)) + cx0);
    for (std::int64_t x = cx0; x < cx1; ++x, px += 4) {
      // Bytes blue, green, red, reserved; the reserved byte is left as it was.
      px[0] = table[0][px[0]];
      px[1] = table[1][px[1]];
      px[2] = table[2][px[2]];
    }
  }
  return inside;
}

}  // namespace morvi
