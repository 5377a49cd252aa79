#include "compose/placement.h"

#include <algorithm>
#include <cstddef>

#include "compose/placement_resample.h"

namespace morvi {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;

void FillBlack(const Rgb32View& image, std::int32_t left, std::int32_t top, std::int32_t right,
               std::int32_t bottom) {
  for (std::int32_t y = top; y < bottom; ++y)
    std::fill(image.Row(y) + left, image.Row(y) + right, kBlack);
}

// Every pixel outside `r` black.
void FillAround(const Rgb32View& image, const PixelRect& r) {
  FillBlack(image, 0, 0, image.width, r.top);
  FillBlack(image, 0, r.top, r.left, r.bottom);
  FillBlack(image, r.right, r.top, image.width, r.bottom);
  FillBlack(image, 0, r.bottom, image.width, image.height);
}

// The rectangle `r` of `image`: the very pixels.
Rgb32View Within(const Rgb32View& image, const PixelRect& r) {
  return {image.bits + r.top * image.stride + static_cast<std::ptrdiff_t>(r.left) * 4,
          r.right - r.left, r.bottom - r.top, image.stride};
}

// A window of `image`: the very pixels, not copied.
Rgb32ConstView Within(const Rgb32ConstView& image, const SourceWindow& s) {
  if (image.IsNull()) return image;
  return {image.bits + s.top * image.stride + static_cast<std::ptrdiff_t>(s.left) * 4, s.width,
          s.height, image.stride};
}

}  // namespace

void PlacePicture(Board& board, const Picture& picture, bool keepRatio, std::int16_t drawPoint) {
  PlacePicture(board, picture, keepRatio ? PictureFit::KeepRatio : PictureFit::Stretch, drawPoint);
}

void PlacePicture(Board& board, const Picture& picture, PictureFit fit, std::int16_t drawPoint) {
  const Rgb32View image = board.Image().View();
  if (image.IsNull()) return;
  const std::int32_t bw = image.width;
  const std::int32_t bh = image.height;
  Rgb32ConstView source = picture.image.View();
  // The rectangle follows the picture's full size, even when it was decoded reduced.
  std::int32_t iw = picture.Width > 0 ? picture.Width : source.width;
  std::int32_t ih = picture.Height > 0 ? picture.Height : source.height;
  if (source.IsNull()) iw = ih = 0;
  PixelRect r = PlacementRect(bw, bh, iw, ih, fit, drawPoint);
  if (r.left < 0 || r.top < 0 || r.right > bw || r.bottom > bh) {
    // Only what lands on the board is resampled, onto all of it.
    source = Within(source, VisibleSource(r, bw, bh, source.width, source.height));
    r = {0, 0, bw, bh};
  }

  // Every pixel is written once: black around the rectangle, the picture inside it.
  FillAround(image, r);
  if (r.right > r.left && r.bottom > r.top) {
    if (source.IsNull() || !ResampleInto(source, Within(image, r)))
      FillBlack(image, r.left, r.top, r.right, r.bottom);
  }
}

StreamResample PlacePictureRows(Board& board, std::int32_t pictureWidth, std::int32_t pictureHeight,
                                std::int32_t sourceWidth, std::int32_t sourceHeight,
                                const RowReader& read, bool keepRatio, std::int16_t drawPoint,
                                unsigned threads, RowOrder order, const ParallelRows* parallel,
                                const StreamWatch* watch) {
  const Rgb32View image = board.Image().View();
  if (image.IsNull()) return StreamResample::NotStreamed;
  const PixelRect r =
      PlacementRect(image.width, image.height, pictureWidth, pictureHeight, keepRatio, drawPoint);
  if (r.right <= r.left || r.bottom <= r.top) return StreamResample::NotStreamed;
  const StreamResample done = ResampleStreamInto(sourceWidth, sourceHeight, read, Within(image, r),
                                                 threads, order, parallel, watch);
  if (done == StreamResample::Done) FillAround(image, r);
  return done;
}

}  // namespace morvi
