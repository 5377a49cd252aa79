#pragma once
// Pictures made as QImages in the placement tests, encoded as the decoders read them.

#include <QImage>
#include <string>

#include "tests/pictures/picture_fixtures.h"
#include "tests/support/qt_image.h"

namespace morvi::test {

inline std::string MakeJpeg(const QImage& image, int subsampling, int quality = 95, int flags = 0) {
  return MakeJpeg(ToRgb32Image(image), subsampling, quality, flags);
}

}  // namespace morvi::test
