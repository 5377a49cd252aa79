#pragma once
// JPEG encoding of 32-bit pixels through libjpeg, without chroma subsampling, on every core.

#include <string>

#include "output/byte_writer.h"
#include "pixels/rgb32_image.h"

namespace morvi {

// `image` (the reserved byte is ignored); quality 1..100. Baseline, 4:4:4,
// accurate DCT (the coefficients of libturbojpeg's tjCompress2), Huffman tables made for the
// picture's own symbols. Bands of rows are counted, then encoded, in parallel and joined with
// restart markers into one scan; the bands follow the width alone, so the file is the same
// for any number of threads (`threads` 0: one per core). The pixels are read in place. Empty
// on success, or why it failed ("write failed" when `write` returned false).
std::string EncodeJpeg444(const Rgb32ConstView& image, int quality, const ByteWriter& write,
                          unsigned threads = 0);

}  // namespace morvi
