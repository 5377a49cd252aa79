#pragma once
// Pictures made or checked as QImages in the placement tests, as the decoders' Rgb32Image.

#include <QImage>
#include <cstring>

#include "pixels/rgb32_image.h"
#include "tests/pictures/picture_fixtures.h"

namespace morvi::test {

inline Rgb32Image ToRgb32(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  Rgb32Image out = Rgb32Image::New(rgb.width(), rgb.height());
  for (int y = 0; y < out.Height(); ++y)
    std::memcpy(out.Row(y), rgb.constScanLine(y), static_cast<std::size_t>(rgb.width()) * 4);
  return out;
}

inline QImage ToQImage(const Rgb32Image& image) {
  if (image.IsNull()) return {};
  return QImage(image.Bits(), image.Width(), image.Height(), image.Stride(), QImage::Format_RGB32)
      .copy();
}

inline std::string MakeJpeg(const QImage& image, int subsampling, int quality = 95, int flags = 0) {
  return MakeJpeg(ToRgb32(image), subsampling, quality, flags);
}

}  // namespace morvi::test
