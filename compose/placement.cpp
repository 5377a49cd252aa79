#include "compose/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// A window of `image` as an image of its own: the very pixels, not copied, for the formats of
// whole bytes per pixel without a colour table (every decoded photo); a copy otherwise.
QImage CroppedView(const QImage& image, const SourceWindow& s) {
  if (image.isNull()) return image;
  const int depth = image.depth();
  if (depth % 8 != 0 || image.format() == QImage::Format_Indexed8)
    return image.copy(s.left, s.top, s.width, s.height);
  const uchar* first = image.constBits() + s.top * image.bytesPerLine() +
                       static_cast<qsizetype>(s.left) * (depth / 8);
  return QImage(first, s.width, s.height, image.bytesPerLine(), image.format());
}

}  // namespace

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

void PlacePicture(Board& board, const Picture& picture, bool keepRatio, std::int16_t drawPoint) {
  PlacePicture(board, picture, keepRatio ? PictureFit::KeepRatio : PictureFit::Stretch, drawPoint);
}

void PlacePicture(Board& board, const Picture& picture, PictureFit fit, std::int16_t drawPoint) {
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
  PixelRect r = PlacementRect(bw, bh, iw, ih, fit, drawPoint);
  QImage source = picture.image;
  if (r.left < 0 || r.top < 0 || r.right > bw || r.bottom > bh) {
    // Only what lands on the board is resampled, onto all of it.
    const SourceWindow s = VisibleSource(r, bw, bh, source.width(), source.height());
    source = CroppedView(source, s);
    r = {0, 0, bw, bh};
  }

  // Every pixel is written once: black around the rectangle, the picture inside it.
  FillBlack(image, 0, 0, bw, r.top);
  FillBlack(image, 0, r.top, r.left, r.bottom);
  FillBlack(image, r.right, r.top, bw, r.bottom);
  FillBlack(image, 0, r.bottom, bw, bh);
  if (r.right > r.left && r.bottom > r.top) {
    const qsizetype stride = image.bytesPerLine();
    uchar* origin = image.bits() + r.top * stride + static_cast<qsizetype>(r.left) * 4;
    if (source.isNull() ||
        !ResampleInto(source, origin, stride, r.right - r.left, r.bottom - r.top))
      FillBlack(image, r.left, r.top, r.right, r.bottom);
  }
}

StreamResample PlacePictureRows(Board& board, std::int32_t pictureWidth, std::int32_t pictureHeight,
                                std::int32_t sourceWidth, std::int32_t sourceHeight,
                                const RowReader& read, bool keepRatio, std::int16_t drawPoint,
                                unsigned threads, RowOrder order, const ParallelRows* parallel,
                                const StreamWatch* watch) {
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
                         r.bottom - r.top, threads, order, parallel, watch);
  if (done != StreamResample::Done) return done;
  FillBlack(image, 0, 0, bw, r.top);
  FillBlack(image, 0, r.top, r.left, r.bottom);
  FillBlack(image, r.right, r.top, bw, r.bottom);
  FillBlack(image, 0, r.bottom, bw, bh);
  return done;
}

}  // namespace morvi
