#include "compose/board_memory.h"

#include "pixels/pixel_memory.h"

namespace morvi {

QImage NewRgb32Image(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) return {};
  const auto stride = static_cast<qsizetype>(width) * 4;
  void* pixels =
      NewPixelMemory(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
  if (!pixels) return {};
  QImage image(static_cast<uchar*>(pixels), width, height, stride, QImage::Format_RGB32,
               FreePixelMemory, pixels);
  if (image.isNull()) FreePixelMemory(pixels);
  return image;
}

}  // namespace morvi
