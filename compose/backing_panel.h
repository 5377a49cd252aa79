#pragma once
// The translucent backing panel under the calendar block.

#include <cstdint>
#include <vector>

#include "compose/board.h"
#include "profiles/style.h"

namespace morvi {

// Bottom-up copy of the board: pixel (X, Y from the top) is element (h - 1 - Y) * w + X,
// bytes blue, green, red, reserved. Returns w * h, or -1 on failure.
std::int64_t ReadBoardPixels(const Board& board, std::vector<std::uint32_t>& buffer);
// Puts such a buffer back. Returns 0, or -1 when the buffer does not fit the board.
std::int32_t WriteBoardPixels(Board& board, const std::vector<std::uint32_t>& buffer);

// Panel parts: nearest((component / 100) * percent), halves to even.
struct PanelColor {
  std::int32_t red = 0, green = 0, blue = 0;
};
PanelColor PanelParts(std::int32_t backColor, std::int16_t percent);

// One channel byte after tinting: part + floor((b / 100) * (100 - percent)).
std::uint8_t BlendChannel(std::uint8_t b, std::int32_t part, std::int16_t percent);

// Tints the rectangle (left, top, width, height) of the board towards style.BackColor by
// style.PanelPercent, using style.BoardWidth/BoardHeight as the board's size. True when every
// pixel of the rectangle lay on the board; pixels off the board are skipped.
bool BlendBackingPanel(Board& board, const Style& style, std::int32_t left, std::int32_t top,
                       std::int32_t width, std::int32_t height);

}  // namespace morvi
