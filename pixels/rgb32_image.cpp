/*
 * Allocates, fills, copies and compares images that own their pixels. New sets size and stride
 * only once the memory is there, so a failed New gives a 0 x 0 image, which Copy turns into
 * another null one.
 */
#include "pixels/rgb32_image.h"

#include <algorithm>
#include <cstring>

#include "pixels/pixel_memory.h"

namespace morvi {

void Rgb32Image::Free::operator()(std::uint8_t* p) const { FreePixelMemory(p); }

Rgb32Image Rgb32Image::New(std::int32_t width, std::int32_t height) {
  Rgb32Image image;
  if (width < 1 || height < 1) return image;
  // Widened first: in 32 bits, width * 4 would overflow from 536870912 pixels on.
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  image.bits_.reset(
      static_cast<std::uint8_t*>(NewPixelMemory(stride * static_cast<std::size_t>(height))));
  if (!image.bits_) return image;
  image.width_ = width;
  image.height_ = height;
  image.stride_ = static_cast<std::ptrdiff_t>(stride);
  return image;
}

void Rgb32Image::Fill(std::uint32_t pixel) {
  for (std::int32_t y = 0; y < height_; ++y) std::fill_n(Row(y), width_, pixel);
}

Rgb32Image Rgb32Image::Copy() const {
  Rgb32Image copy = New(width_, height_);
  // One block copy is enough because New packs the rows, giving both images the same stride.
  if (!copy.IsNull())
    std::memcpy(copy.Bits(), Bits(),
                static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height_));
  return copy;
}

bool Rgb32Image::operator==(const Rgb32Image& other) const {
  if (width_ != other.width_ || height_ != other.height_) return false;
  const auto rowBytes = static_cast<std::size_t>(width_) * 4;
  for (std::int32_t y = 0; y < height_; ++y)
    if (std::memcmp(Row(y), other.Row(y), rowBytes) != 0) return false;
  return true;
}

}  // namespace morvi
