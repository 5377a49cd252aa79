#pragma once
// PNG encoding of 32-bit pixels on every core: one valid zlib stream made of strips that
// are filtered and deflated in parallel.

#include <string>

#include "output/byte_writer.h"
#include "pixels/rgb32_image.h"

namespace morvi {

// How hard the deflate works. Fast: ISA-L's igzip level 3; Smaller: also zlib level 2;
// Smallest: also zlib level 6. Each strip keeps the smallest of what was tried, so a higher
// effort never gives a bigger file.
enum class PngEffort { Fast, Smaller, Smallest };

// `image` (the reserved byte is ignored) as an 8-bit RGB PNG. Each row gets
// the filter with the smallest sum of absolute differences. Strips of rows are deflated in
// parallel, each primed with the 32 KiB before it and ended on a byte boundary, and their
// checksums combined; the strips follow the width alone, so the file is the same for any
// number of threads (`threads` 0: one per core). Empty on success, or why it failed (a
// write that returned false: "write failed").
std::string EncodePng(const Rgb32ConstView& image, PngEffort effort, const ByteWriter& write,
                      unsigned threads = 0);

}  // namespace morvi
