#pragma once
// BMP decoding: every variant Windows reads (core and OS/2 headers, info headers V1 to V5;
// 1, 4, 8, 16, 24 and 32 bits; RLE4, RLE8 and bit fields; bottom-up and top-down) into
// an Rgb32Image, alpha ignored.
//
// Our own rather than Qt's reader, which (Qt 6.4) leaves pixels uninitialised when a file
// is cut short, after RLE jumps and for palette indices past the palette, reads 5- and
// 6-bit channels as 0..248/252 and masks wider than 8 bits as 0, and misreads 16-, 52- and
// 56-byte headers.

#include <cstddef>
#include <cstdint>

#include "pictures/picture.h"

namespace morvi {

// Decodes the whole file from its first byte. The header is checked against kMaxPicturePixels
// and the file's size before any pixel memory is taken. Width/Height of the result are the
// image's.
PictureLoadResult DecodeBmp(BmpSource& source);
// The same for a file held in memory.
PictureLoadResult DecodeBmp(const std::uint8_t* data, std::size_t size);

}  // namespace morvi
