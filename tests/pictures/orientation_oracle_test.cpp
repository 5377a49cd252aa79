// The EXIF orientations as the program turned pictures before it had its own rotation: QImage's
// mirrored() and transformed() by quarter turns. Every orientation, on pictures narrower and
// wider than the rotation's tiles, gives the very pixels.

#include <gtest/gtest.h>

#include <QImage>
#include <QTransform>
#include <cstring>
#include <string>

#include "pictures/picture_jpeg.h"
#include "tests/support/rgb32_test.h"

namespace morvi {
namespace {

// Orientations 5 and 7 mirror first and turn clockwise afterwards, and the order matters: for 5 a
// pixel (x, y) goes to (x, h-1-y) and from there to (y, x), a transpose. Values without a case,
// here 0, 1 and 9, keep the picture, so the test demands the same of OrientPicture.
QImage QtOriented(QImage image, int orientation) {
  switch (orientation) {
    case 2:
      return std::move(image).mirrored(true, false);
    case 3:
      return std::move(image).mirrored(true, true);
    case 4:
      return std::move(image).mirrored(false, true);
    case 5:
      return std::move(image).mirrored(false, true).transformed(QTransform().rotate(90));
    case 6:
      return image.transformed(QTransform().rotate(90));
    case 7:
      return std::move(image).mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
      return image.transformed(QTransform().rotate(270));
    default:
      return image;
  }
}

// Every pixel its own colour.
Rgb32Image Numbered(int width, int height) {
  // The product wraps modulo 2^32 and is shifted before the OR, so its top 24 bits become the
  // colour under an opaque alpha: pixel 1 is 0xFF9E3779.
  Rgb32Image image = Rgb32Image::New(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.Row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(y * width + x) * 2654435761u >> 8;
  return image;
}

// The inner QImage only borrows the pixels; copy() gives the result its own, whatever happens to
// `image` later.
QImage AsQImage(const Rgb32Image& image) {
  return QImage(image.Bits(), image.Width(), image.Height(), image.Stride(), QImage::Format_RGB32)
      .copy();
}

TEST(OrientPicture, EveryOrientationGivesQtsPixels) {
  for (const auto& [w, h] : {std::pair{1, 1}, {7, 5}, {5, 7}, {64, 64}, {131, 67}, {67, 200}})
    for (int orientation = 0; orientation <= 9; ++orientation) {
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", orientation " +
                   std::to_string(orientation));
      const Rgb32Image picture = Numbered(w, h);
      const QImage want = QtOriented(AsQImage(picture), orientation);
      const Rgb32Image got = OrientPicture(picture.Copy(), orientation);
      // Sizes must agree before rows are compared: 5 to 8 swap width and height.
      ASSERT_EQ(test::SizeOf(got), (test::ImageSize{want.width(), want.height()}));
      // The memcmp below needs the same four-byte pixels on both sides.
      ASSERT_EQ(want.format(), QImage::Format_RGB32);
      bool same = true;
      for (int y = 0; y < got.Height() && same; ++y)
        same = std::memcmp(got.Row(y), want.constScanLine(y),
                           static_cast<std::size_t>(got.Width()) * 4) == 0;
      EXPECT_TRUE(same);
    }
}

}  // namespace
}  // namespace morvi
