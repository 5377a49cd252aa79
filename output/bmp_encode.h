#pragma once
// BMP encoding of 32-bit pixels, straight from the board's rows.

#include <string>

#include "output/byte_writer.h"
#include "pixels/rgb32_image.h"

namespace morvi {

// `image` as an uncompressed 24-bit bottom-up BMP with a BITMAPINFOHEADER
// (96 dpi). Bands of rows are converted on every core and written in order; nothing holds
// the whole picture a second time. Empty on success, or why it failed ("write failed").
std::string EncodeBmp24(const Rgb32ConstView& image, const ByteWriter& write, unsigned threads = 0);

}  // namespace morvi
