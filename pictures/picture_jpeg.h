#pragma once
// JPEG decoding through libturbojpeg, reduced by its DCT scaling when the picture is much
// larger than the board, with EXIF orientation and Adobe CMYK handled.

#include <cstddef>
#include <cstdint>

#include "pictures/picture.h"
#include "pixels/rgb32_image.h"

namespace morvi {

// What the marker segments before the first scan say.
struct JpegMarkers {
  int orientation = 1;          // EXIF orientation 1..8; 1 when absent or malformed
  std::int32_t frameWidth = 0;  // from the first frame header, px; 0 when none was found
  std::int32_t frameHeight = 0;
};
JpegMarkers ReadJpegMarkers(const std::uint8_t* data, std::size_t size);

// The orientation tag (0x0112) of IFD0 in a TIFF block (an APP1 payload after "Exif\0\0");
// 1 when absent, out of range or malformed.
int ExifOrientation(const std::uint8_t* tiff, std::size_t size);

// Turns a picture stored with EXIF orientation 1..8 upright (other values: unchanged). Null
// when memory is short.
Rgb32Image OrientPicture(Rgb32Image image, int orientation);

struct JpegSize {
  std::int32_t width = 0, height = 0;
  bool operator==(const JpegSize&) const = default;
};
// The smallest size libturbojpeg can decode a width x height picture at (scale 1/8 .. 1)
// that is at least four times needWidth x needHeight, or the full size when no reduced one is.
JpegSize JpegDecodeSize(std::int32_t width, std::int32_t height, std::int32_t needWidth,
                        std::int32_t needHeight);

// Decodes a whole JPEG file held in memory. The decoded image is just large enough to fill
// a boardWidth x boardHeight board: stretched over it, or with `keepRatio` its placement
// rectangle only. Width/Height are the upright picture's full size. JPEGs libturbojpeg
// declines (unusual chroma sampling) and those whose first warning may be a formality go
// through libjpeg's own API (DecodeJpegFull).
PictureLoadResult DecodeJpeg(const std::uint8_t* data, std::size_t size, std::int32_t boardWidth,
                             std::int32_t boardHeight, bool keepRatio = false);

}  // namespace morvi
