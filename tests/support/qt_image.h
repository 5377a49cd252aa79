#pragma once
// Our pixels seen as a QImage and a QImage's as ours, for the tests that make or compare
// pictures with Qt. AsQImage and ViewOf share the pixels: nothing is copied, and writing to
// what they give writes the image.

#include <QImage>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pixels/rgb32_image.h"
#include "tests/support/rgb32_test.h"

namespace morvi::test {

inline QImage AsQImage(Rgb32Image& image) {
  return QImage(image.Bits(), image.Width(), image.Height(), image.Stride(), QImage::Format_RGB32);
}
// Read only: writing to it makes a copy of its own.
inline QImage AsQImage(const Rgb32Image& image) {
  return QImage(image.Bits(), image.Width(), image.Height(), image.Stride(), QImage::Format_RGB32);
}

// A Format_RGB32 image's pixels, or its top-left width x height; an image of 32 bits a pixel
// in another format (ARGB32: alpha ignored) as they are, any other gives an empty view.
inline Rgb32View ViewOf(QImage& image, int width, int height) {
  if (image.depth() != 32 || width > image.width() || height > image.height()) return {};
  return {image.bits(), width, height, static_cast<std::ptrdiff_t>(image.bytesPerLine())};
}
inline Rgb32View ViewOf(QImage& image) { return ViewOf(image, image.width(), image.height()); }
inline Rgb32ConstView ViewOf(const QImage& image) {
  if (image.depth() != 32) return {};
  return {image.constBits(), image.width(), image.height(),
          static_cast<std::ptrdiff_t>(image.bytesPerLine())};
}

// A copy of any image as ours (null for a null one or when memory is short).
inline Rgb32Image ToRgb32Image(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  Rgb32Image copy = Rgb32Image::New(rgb.width(), rgb.height());
  for (int y = 0; y < copy.Height(); ++y)
    std::copy_n(reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y)), copy.Width(),
                copy.Row(y));
  return copy;
}

}  // namespace morvi::test

namespace morvi {

// The same pixels as a Format_RGB32 QImage (two null images are equal), as QImage compares.
inline bool operator==(const Rgb32Image& a, const QImage& b) { return test::AsQImage(a) == b; }

}  // namespace morvi
