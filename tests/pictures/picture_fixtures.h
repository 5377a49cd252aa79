#pragma once
// Builders for small test pictures: BMP files of every layout, JPEGs through libturbojpeg,
// and EXIF blocks spliced into a JPEG.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pixels/rgb32_image.h"
#include "tests/support/picture_bytes.h"

namespace morvi::test {

// A BMP file put together field by field, so that each header layout can be written.
struct BmpParts {
  std::uint32_t headerSize = 40;  // 12, 16, 40, 52, 56, 64, 108, 124
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: top-down
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  std::int64_t clrUsed = -1;           // -1: the palette's size
  std::vector<std::uint32_t> masks;  // red, green, blue[, alpha]: in the header (>= 52) or after it
  std::string pixels;                // the stored pixel data
  std::int64_t offBits = -1;         // -1: right after the palette
};
std::string MakeBmp(const BmpParts& bmp);

// Stored rows of an uncompressed bitmap, bottom row first unless topDown, each padded to 4
// bytes. `value(x, y)` gives the stored value of the pixel at (x, y from the top): a palette
// index, or the 16/24/32-bit little-endian pixel.
std::string PackRows(std::int32_t width, std::int32_t height, int bits, bool topDown,
                     const std::function<std::uint32_t(int, int)>& value);

// The 4 x 3 picture most BMP tests use (the same as the committed fixtures im_*.bmp).
std::uint32_t ReferenceColor(int x, int y);  // 0x00RRGGBB

// JPEG from pixels: `pixelFormat` and `subsampling` as libturbojpeg names them (TJPF_*,
// TJSAMP_*), `flags` TJFLAG_*; `pixels` holds width x height pixels of that format.
std::string MakeJpeg(const std::vector<std::uint8_t>& pixels, int width, int height,
                     int pixelFormat, int subsampling, int quality = 95, int flags = 0);
// A JPEG of an image.
std::string MakeJpeg(const Rgb32Image& image, int subsampling, int quality = 95, int flags = 0);

// A 32 x 16 picture of four 16 x 8 blocks: red top-left, green top-right, blue bottom-left,
// white bottom-right.
Rgb32Image QuadImage();

// An APP1 "Exif" segment whose IFD0 holds the given entries (tag, type, count, value
// field), in big- or little-endian order; inserted right after SOI.
struct ExifEntry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::uint32_t value;  // the 4-byte value field (a SHORT sits in its first two bytes)
};
std::string ExifTiff(const std::vector<ExifEntry>& entries, bool bigEndian);
std::string WithApp1Exif(const std::string& jpeg, const std::string& tiff);

// Runs `work` on a thread of its own; should it not end within `seconds`, the test program
// stops at once with `what` named, so that a hang fails instead of waiting for ever.
void WithinDeadline(std::string_view what, const std::function<void()>& work, int seconds = 60);

}  // namespace morvi::test
