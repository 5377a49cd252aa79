#include "compose/board_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace morvi {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

void FreePixels(void* pixels) { std::free(pixels); }

}  // namespace

QImage NewRgb32Image(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) return {};
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  const std::size_t bytes = stride * static_cast<std::size_t>(height);
  if (bytes < 2 * kHugePage) return QImage(width, height, QImage::Format_RGB32);
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* pixels = std::aligned_alloc(kHugePage, rounded);
  if (!pixels) return {};
  madvise(pixels, rounded, MADV_HUGEPAGE);  // a hint: without it the pages are just smaller
  QImage image(static_cast<uchar*>(pixels), width, height, static_cast<qsizetype>(stride),
               QImage::Format_RGB32, FreePixels, pixels);
  if (image.isNull()) std::free(pixels);
  return image;
}

}  // namespace morvi
