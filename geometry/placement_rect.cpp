#include "geometry/placement_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvi {

PixelRect PlacementRect(std::int32_t boardWidth, std::int32_t boardHeight,
                        std::int32_t pictureWidth, std::int32_t pictureHeight, bool keepRatio,
                        std::int16_t drawPoint) {
  return PlacementRect(boardWidth, boardHeight, pictureWidth, pictureHeight,
                       keepRatio ? PictureFit::KeepRatio : PictureFit::Stretch, drawPoint);
}

PixelRect PlacementRect(std::int32_t boardWidth, std::int32_t boardHeight,
                        std::int32_t pictureWidth, std::int32_t pictureHeight, PictureFit fit,
                        std::int16_t drawPoint) {
  // A board or picture without pixels covers nothing; the quotients below need sizes > 0.
  if (boardWidth < 1 || boardHeight < 1 || pictureWidth < 1 || pictureHeight < 1) return {};
  const double bw = boardWidth;
  const double bh = boardHeight;
  const double iw = pictureWidth;
  const double ih = pictureHeight;
  double w = bw;
  double h = bh;
  if (fit == PictureFit::KeepRatio) {
    // Fill the width first; nearbyint takes halves to the even neighbour.
    h = std::nearbyint(ih * (bw / iw));
    if (h > bh) {
      w = std::nearbyint(iw * (bh / ih));
      h = bh;
    }
  } else if (fit == PictureFit::Fill) {
    // The width first again; a picture then too short takes the board's height instead. Held
    // to what the 32-bit rectangle can say (a 1-pixel-wide picture covers it many times over).
    const double limit = static_cast<double>(std::numeric_limits<std::int32_t>::max() / 2);
    h = std::min(std::nearbyint(ih * (bw / iw)), limit);
    if (h < bh) {
      w = std::min(std::nearbyint(iw * (bh / ih)), limit);
      h = bh;
    }
  }
  const auto width = static_cast<std::int32_t>(w);
  const auto height = static_cast<std::int32_t>(h);
  switch (drawPoint) {
    case 1:
      return {boardWidth - width, 0, boardWidth, height};
    case 2:
      return {0, boardHeight - height, width, boardHeight};
    case 3:
      return {boardWidth - width, boardHeight - height, boardWidth, boardHeight};
    default:
      return {0, 0, width, height};
  }
}

SourceWindow VisibleSource(const PixelRect& placed, std::int32_t boardWidth,
                           std::int32_t boardHeight, std::int32_t sourceWidth,
                           std::int32_t sourceHeight) {
  SourceWindow all{0, 0, sourceWidth, sourceHeight};
  const std::int64_t w = std::int64_t{placed.right} - placed.left;
  const std::int64_t h = std::int64_t{placed.bottom} - placed.top;
  if (w < 1 || h < 1 || sourceWidth < 1 || sourceHeight < 1) return all;
  // One axis: the board's span [0, board) in the rectangle's coordinates, scaled to the
  // source and rounded to whole pixels, never empty, never past the source.
  auto axis = [](std::int64_t start, std::int64_t size, std::int32_t board, std::int32_t source,
                 std::int32_t& first, std::int32_t& count) {
    const double scale = static_cast<double>(source) / static_cast<double>(size);
    const double from = std::max(0.0, static_cast<double>(-start) * scale);
    const double to = std::min(static_cast<double>(source),
                               static_cast<double>(std::int64_t{board} - start) * scale);
    const auto a = static_cast<std::int32_t>(
        std::clamp(std::nearbyint(from), 0.0, static_cast<double>(source - 1)));
    const auto b = static_cast<std::int32_t>(
        std::clamp(std::nearbyint(to), static_cast<double>(a + 1), static_cast<double>(source)));
    first = a;
    count = b - a;
  };
  SourceWindow window;
  axis(placed.left, w, boardWidth, sourceWidth, window.left, window.width);
  axis(placed.top, h, boardHeight, sourceHeight, window.top, window.height);
  return window;
}

}  // namespace morvi
