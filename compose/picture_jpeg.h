#pragma once
// JPEG decoding through libturbojpeg, reduced by its DCT scaling when the picture is much
// larger than the board, with EXIF orientation and Adobe CMYK handled.

#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "compose/board.h"
#include "compose/picture.h"

namespace morvi {

// What the marker segments before the first scan say.
struct JpegMarkers {
  int orientation = 1;          // EXIF orientation 1..8; 1 when absent or malformed
  std::int32_t frameWidth = 0;  // from the first frame header, px; 0 when none was found
  std::int32_t frameHeight = 0;
};
JpegMarkers ReadJpegMarkers(const uchar* data, std::size_t size);

// The orientation tag (0x0112) of IFD0 in a TIFF block (an APP1 payload after "Exif\0\0");
// 1 when absent, out of range or malformed.
int ExifOrientation(const uchar* tiff, std::size_t size);

// Turns a picture stored with EXIF orientation 1..8 upright (other values: unchanged).
QImage OrientPicture(QImage image, int orientation);

// The smallest size libturbojpeg can decode a width x height picture at (scale 1/8 .. 1)
// that is at least four times needWidth x needHeight, or the full size when no reduced one is.
QSize JpegDecodeSize(std::int32_t width, std::int32_t height, std::int32_t needWidth,
                     std::int32_t needHeight);

// Decodes a whole JPEG file held in memory. The decoded image is just large enough to fill
// a boardWidth x boardHeight board: stretched over it, or with `keepRatio` its placement
// rectangle only. Width/Height are the upright picture's full size. JPEGs libturbojpeg
// declines (unusual chroma sampling) go through QImageReader.
PictureLoadResult DecodeJpeg(const uchar* data, std::size_t size, std::int32_t boardWidth,
                             std::int32_t boardHeight, bool keepRatio = false);

// DecodeJpeg(data, size, decodeWidth, decodeHeight, keepRatio) followed by PlacePicture on
// `board`, with the same pixels, but decoded a band of rows at a time straight into the
// resampler, so that the decoded picture is never held whole. For the usual case: not CMYK,
// not stored on its side (EXIF 1 to 4), a kernel whose rows fit the streaming ring.
// nullopt when the file is not such a case (nothing refused, the board untouched or half
// painted): the caller then takes DecodeJpeg. On success the picture has its full size and
// no pixels. `threads` as ResampleInto's.
std::optional<PictureLoadResult> PlaceJpegStreamed(const uchar* data, std::size_t size,
                                                   std::int32_t decodeWidth,
                                                   std::int32_t decodeHeight, bool keepRatio,
                                                   std::int16_t drawPoint, Board& board,
                                                   unsigned threads = 0);

}  // namespace morvi
