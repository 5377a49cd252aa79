#include "compose/placement.h"

#include <algorithm>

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

// The picture's pixels as the resampler takes them, not copied.
QImage View(const Rgb32Image& image) {
  if (image.IsNull()) return {};
  return QImage(image.Bits(), image.Width(), image.Height(), image.Stride(), QImage::Format_RGB32);
}

// A window of `image` as an image of its own: the very pixels, not copied.
QImage CroppedView(const QImage& image, const SourceWindow& s) {
  if (image.isNull()) return image;
  const uchar* first =
      image.constBits() + s.top * image.bytesPerLine() + static_cast<qsizetype>(s.left) * 4;
  return QImage(first, s.width, s.height, image.bytesPerLine(), image.format());
}

}  // namespace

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
  std::int32_t iw = picture.Width > 0 ? picture.Width : picture.image.Width();
  std::int32_t ih = picture.Height > 0 ? picture.Height : picture.image.Height();
  if (picture.image.IsNull()) iw = ih = 0;
  PixelRect r = PlacementRect(bw, bh, iw, ih, fit, drawPoint);
  QImage source = View(picture.image);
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
