#pragma once
// The files the encoders write, read back with no Qt: JPEG by libjpeg-turbo, PNG by zlib (every
// chunk's CRC and the stream's Adler-32 checked, each row unfiltered here), BMP by its layout.

#include <string>

#include "pixels/rgb32_image.h"

namespace morvi::test {

// "bmp", "jpeg", "png" from the first bytes, or "".
std::string FormatOf(const std::string& bytes);
// The pixels of a 24-bit BMP, a JPEG or an 8-bit RGB PNG; null for anything else, for a
// damaged file and for one with bytes after its end.
Rgb32Image ReadBack(const std::string& bytes);
Rgb32Image ReadBackFile(const std::string& fileName);

}  // namespace morvi::test
