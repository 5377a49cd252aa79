#pragma once
// Scaling and anchoring the picture on the board.

#include <cstdint>

#include "compose/board.h"
#include "compose/picture.h"
#include "compose/placement_resample.h"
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

// Clears the board to black and paints the picture into PlacementRect (computed from the
// picture's full size), smoothly resampled.
void PlacePicture(Board& board, const Picture& picture, bool keepRatio, std::int16_t drawPoint);
// The same for any fit; with Fill the visible part of the picture is resampled onto the whole
// board, so no pixel stays black.
void PlacePicture(Board& board, const Picture& picture, PictureFit fit, std::int16_t drawPoint);

// PlacePicture for a picture of pictureWidth x pictureHeight (its full size) that `read`
// delivers a band of rows at a time in the given order, decoded as sourceWidth x sourceHeight: the
// same pixels without the whole decoded picture (never Fill: that takes the whole picture)
// (`parallel`, when given, reads in place of `read`; `watch` as ResampleStreamInto's). Anything
// but Done may leave the board half painted.
StreamResample PlacePictureRows(Board& board, std::int32_t pictureWidth, std::int32_t pictureHeight,
                                std::int32_t sourceWidth, std::int32_t sourceHeight,
                                const RowReader& read, bool keepRatio, std::int16_t drawPoint,
                                unsigned threads = 0, RowOrder order = {},
                                const ParallelRows* parallel = nullptr,
                                const StreamWatch* watch = nullptr);

}  // namespace morvi
