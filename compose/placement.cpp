#include "compose/placement.h"

#include <algorithm>
#include <cmath>

#include "compose/placement_resample.h"

namespace morvi {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;  // Format_RGB32 black

void FillBlack(QImage& image, std::int32_t left, std::int32_t top, std::int32_t right,
               std::int32_t bottom) {
  for (std::int32_t y = top; y < bottom; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    std::fill(row + left, row + right, kBlack);
  }
}

}  // namespace

PixelRect PlacementRect(std::int32_t boardWidth, std::int32_t boardHeight,
                        std::int32_t pictureWidth, std::int32_t pictureHeight, bool keepRatio,
                        std::int16_t drawPoint) {
  // A board or picture without pixels covers nothing; the quotients below need sizes > 0.
  if (boardWidth < 1 || boardHeight < 1 || pictureWidth < 1 || pictureHeight < 1) return {};
  const double bw = boardWidth;
  const double bh = boardHeight;
  const double iw = pictureWidth;
  const double ih = pictureHeight;
  double w = bw;
  double h = bh;
  if (keepRatio) {
    // Fill the width first; nearbyint takes halves to the even neighbour.
    h = std::nearbyint(ih * (bw / iw));
    if (h > bh) {
      w = std::nearbyint(iw * (bh / ih));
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

void PlacePicture(Board& board, const Picture& picture, bool keepRatio, std::int16_t drawPoint) {
  QImage& image = board.Image();
  if (image.isNull()) return;
  if (image.format() != QImage::Format_RGB32) {
    image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return;
  }
  const std::int32_t bw = image.width();
  const std::int32_t bh = image.height();
  // The rectangle follows the picture's full size, even when it was decoded reduced.
  std::int32_t iw = picture.Width > 0 ? picture.Width : picture.image.width();
  std::int32_t ih = picture.Height > 0 ? picture.Height : picture.image.height();
  if (picture.image.isNull()) iw = ih = 0;
  const PixelRect r = PlacementRect(bw, bh, iw, ih, keepRatio, drawPoint);

  // Every pixel is written once: black around the rectangle, the picture inside it.
  FillBlack(image, 0, 0, bw, r.top);
  FillBlack(image, 0, r.top, r.left, r.bottom);
  FillBlack(image, r.right, r.top, bw, r.bottom);
  FillBlack(image, 0, r.bottom, bw, bh);
  if (r.right > r.left && r.bottom > r.top) {
    const qsizetype stride = image.bytesPerLine();
    uchar* origin = image.bits() + r.top * stride + static_cast<qsizetype>(r.left) * 4;
    if (!ResampleInto(picture.image, origin, stride, r.right - r.left, r.bottom - r.top))
      FillBlack(image, r.left, r.top, r.right, r.bottom);
  }
}

StreamResample PlacePictureRows(Board& board, std::int32_t pictureWidth, std::int32_t pictureHeight,
                                std::int32_t sourceWidth, std::int32_t sourceHeight,
                                const RowReader& read, bool keepRatio, std::int16_t drawPoint,
                                unsigned threads, RowOrder order, const ParallelRows* parallel) {
  QImage& image = board.Image();
  if (image.isNull() || image.format() != QImage::Format_RGB32) return StreamResample::NotStreamed;
  const std::int32_t bw = image.width();
  const std::int32_t bh = image.height();
  const PixelRect r = PlacementRect(bw, bh, pictureWidth, pictureHeight, keepRatio, drawPoint);
  if (r.right <= r.left || r.bottom <= r.top) return StreamResample::NotStreamed;
  const qsizetype stride = image.bytesPerLine();
  uchar* origin = image.bits() + r.top * stride + static_cast<qsizetype>(r.left) * 4;
  const StreamResample done =
      ResampleStreamInto(sourceWidth, sourceHeight, read, origin, stride, r.right - r.left,
                         r.bottom - r.top, threads, order, parallel);
  if (done != StreamResample::Done) return done;
  FillBlack(image, 0, 0, bw, r.top);
  FillBlack(image, 0, r.top, r.left, r.bottom);
  FillBlack(image, r.right, r.top, bw, r.bottom);
  FillBlack(image, 0, r.bottom, bw, bh);
  return done;
}

}  // namespace morvi
