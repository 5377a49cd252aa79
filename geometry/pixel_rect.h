#pragma once
// A rectangle of pixels, shared by the placement, the calendar's texts and the monitors.

#include <cstdint>

namespace morvi {

// left, top, right, bottom in board px; right and bottom lie just past the last pixel.
struct PixelRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const PixelRect&) const = default;
};

}  // namespace morvi
