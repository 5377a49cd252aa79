#pragma once
// Where a picture lands on a board: the rectangle of each fit and anchor, and the part of the
// picture that shows. Pure arithmetic, shared by the placement and the JPEG decoder's choice
// of scale.

#include <cstdint>

#include "geometry/pixel_rect.h"

namespace morvi {

// How the picture meets the board: stretched over it, scaled whole with its ratio kept (a black
// band on the side away from the anchor), or scaled with its ratio kept to cover the board,
// the overflow on the side away from the anchor cropped.
enum class PictureFit : std::uint8_t { Stretch, KeepRatio, Fill };
inline PictureFit FitOf(bool keepRatio, bool fill) {
  return fill ? PictureFit::Fill : keepRatio ? PictureFit::KeepRatio : PictureFit::Stretch;
}

// DrawPoint: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right; other values act as 0.
PixelRect PlacementRect(std::int32_t boardWidth, std::int32_t boardHeight,
                        std::int32_t pictureWidth, std::int32_t pictureHeight, bool keepRatio,
                        std::int16_t drawPoint);
// The same for any fit. With Fill the rectangle covers the board and may reach past any of its
// edges: its corner at the anchor is the board's, the rest is cropped.
PixelRect PlacementRect(std::int32_t boardWidth, std::int32_t boardHeight,
                        std::int32_t pictureWidth, std::int32_t pictureHeight, PictureFit fit,
                        std::int16_t drawPoint);

// The source pixels (of a sourceWidth x sourceHeight decode of the picture) that a placement
// rectangle shows on the board: the whole source unless the rectangle reaches past the board,
// else the part that lands on it, in whole pixels (at least one each way).
struct SourceWindow {
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  bool operator==(const SourceWindow&) const = default;
};
SourceWindow VisibleSource(const PixelRect& placed, std::int32_t boardWidth,
                           std::int32_t boardHeight, std::int32_t sourceWidth,
                           std::int32_t sourceHeight);

}  // namespace morvi
