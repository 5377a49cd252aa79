#pragma once
// Rgb32Image in assertions: a pixel, the size, the same pixels, and colours as 0xFFRRGGBB.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "pixels/rgb32_image.h"

namespace morvi::test {

// Each channel's low 8 bits, as qRgb takes them.
constexpr std::uint32_t Rgb(int r, int g, int b) {
  return 0xFF000000u | (static_cast<std::uint32_t>(r) & 0xFF) << 16 |
         (static_cast<std::uint32_t>(g) & 0xFF) << 8 | (static_cast<std::uint32_t>(b) & 0xFF);
}
constexpr int RedOf(std::uint32_t p) { return static_cast<int>(p >> 16 & 0xFF); }
constexpr int GreenOf(std::uint32_t p) { return static_cast<int>(p >> 8 & 0xFF); }
constexpr int BlueOf(std::uint32_t p) { return static_cast<int>(p & 0xFF); }

inline std::uint32_t PixelAt(const Rgb32Image& image, int x, int y) { return image.Row(y)[x]; }
// A pixel as a colour: the reserved byte read as 0xFF, as QImage reads an RGB32 pixel.
inline std::uint32_t ColorAt(const Rgb32Image& image, int x, int y) {
  return 0xFF000000u | image.Row(y)[x];
}
inline void SetColor(Rgb32Image& image, int x, int y, std::uint32_t color) {
  image.Row(y)[x] = 0xFF000000u | color;
}

// width x height pixels of one colour (its reserved byte as given).
inline Rgb32Image Solid(int width, int height, std::uint32_t pixel) {
  Rgb32Image image = Rgb32Image::New(width, height);
  image.Fill(pixel);
  return image;
}

// The width x height pixels of `image` from (left, top), shared, not copied.
inline Rgb32ConstView PartOf(const Rgb32Image& image, int left, int top, int width, int height) {
  return {image.Bits() + image.Stride() * top + std::ptrdiff_t{4} * left, width, height,
          image.Stride()};
}

struct ImageSize {
  int width = 0, height = 0;
  bool operator==(const ImageSize&) const = default;
};
inline void PrintTo(const ImageSize& s, std::ostream* os) { *os << s.width << " x " << s.height; }
inline ImageSize SizeOf(const Rgb32Image& image) { return {image.Width(), image.Height()}; }

// The same size and the same pixels; two null images are the same.
inline bool SamePixels(const Rgb32Image& a, const Rgb32Image& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull();
  if (SizeOf(a) != SizeOf(b)) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.Row(y), b.Row(y), static_cast<std::size_t>(a.Width()) * 4) != 0) return false;
  return true;
}

}  // namespace morvi::test

namespace morvi {

inline void PrintTo(const Rgb32Image& image, std::ostream* os) {
  *os << image.Width() << " x " << image.Height() << " px";
}

}  // namespace morvi
