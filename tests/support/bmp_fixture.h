#pragma once
// A picture made by the test itself, without an image library: an uncompressed 24-bit BMP of
// one colour, and the pixels of such a file read back.

#include <cstdint>
#include <string>

namespace morvi::test {

// `width` x `height` px of 0xRRGGBB, bottom-up as Windows writes it.
std::string OneColourBmp(std::int32_t width, std::int32_t height, std::uint32_t rgb);

struct BmpSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
// The size in a BMP's header (the bytes of a file at least 26 long).
BmpSize SizeOfBmp(const std::string& bmp);
// The pixel at x, y (from the top) of an uncompressed bottom-up 24-bit BMP, as 0xRRGGBB.
std::uint32_t BmpPixel(const std::string& bmp, std::int32_t x, std::int32_t y);

}  // namespace morvi::test
