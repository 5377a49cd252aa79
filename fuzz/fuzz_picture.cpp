// Picture loading through the same loader a drop uses, content sniffed, any file name, then
// the placement onto a small board. The input's length picks the board and the keep-ratio
// flag, so that every seed keeps its bytes and still meets each decoding size.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "compose/board.h"
#include "compose/placement.h"
#include "compose/streamed_placement.h"
#include "fuzz/fuzz_support.h"
#include "pictures/picture.h"

using namespace morvi;

namespace {

struct BoardChoice {
  std::int32_t width, height;
};
// Wider, taller and much smaller than a typical picture, and a single pixel.
constexpr BoardChoice kBoards[] = {{640, 480}, {96, 320}, {37, 5}, {1, 1}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = fuzz::WriteInput("fuzz.jpg", data, size);
  const BoardChoice board = kBoards[(size >> 1) % std::size(kBoards)];
  const bool keepRatio = size & 1;
  PictureLoadResult result = LoadPicture(file, board.width, board.height, keepRatio);
  const auto drawPoint = static_cast<std::int16_t>(size % 4);
  // The drop's own path (decoded a band at a time straight onto the board, a progressive
  // JPEG by several decoders at once) paints the same pixels. Which damaged files each
  // refuses may differ: it stops at any warning of lost data, where the whole picture's
  // decoder weighs only its first and last warnings, and formalities in a header stop that.
  Board direct;
  bool directShort = false;
  const PictureLoadResult onto =
      LoadPictureOnto(file, board.width, board.height, keepRatio, drawPoint, direct, board.width,
                      board.height, directShort);
  if (directShort) std::abort();
  if (result.error != PictureError::None) {
    if (!result.picture.image.IsNull()) std::abort();  // a failure hands back no pixels
    return 0;
  }
  const Picture& picture = result.picture;
  if (picture.image.IsNull() || picture.Width < 1 || picture.Height < 1) std::abort();
  if (static_cast<std::int64_t>(picture.Width) * picture.Height > kMaxPicturePixels) std::abort();
  // Decoded at most at the file's size, and never smaller than the rectangle it will fill
  // (or the whole picture, when that is smaller still).
  if (picture.image.Width() > picture.Width || picture.image.Height() > picture.Height)
    std::abort();
  const PixelRect place =
      PlacementRect(board.width, board.height, picture.Width, picture.Height, keepRatio, 0);
  const std::int32_t needWidth = std::min(std::max(1, place.right - place.left), picture.Width);
  const std::int32_t needHeight = std::min(std::max(1, place.bottom - place.top), picture.Height);
  if (picture.image.Width() < needWidth || picture.image.Height() < needHeight) std::abort();
  if (picture.image.Stride() != std::ptrdiff_t{picture.image.Width()} * 4) std::abort();

  Board canvas;
  if (!canvas.Resize(board.width, board.height)) std::abort();
  PlacePicture(canvas, picture, keepRatio, drawPoint);
  if (canvas.Width() != board.width || canvas.Height() != board.height) std::abort();
  if (onto.error == PictureError::None && direct.Image() != canvas.Image()) std::abort();
  return 0;
}
