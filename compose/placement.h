#pragma once
// Scaling and anchoring the picture on the board.

#include <cstdint>

#include "compose/board.h"
#include "compose/placement_resample.h"
#include "geometry/placement_rect.h"
#include "pictures/picture.h"

namespace morvi {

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
