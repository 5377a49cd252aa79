#include "tests/support/bmp_fixture.h"

#include <cstddef>

namespace morvi::test {
namespace {

void Put(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t Get32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;)
    value = value << 8 | static_cast<std::uint8_t>(bytes.at(at + i));
  return value;
}

std::size_t Stride(std::int32_t width) { return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4; }

}  // namespace

std::string OneColourBmp(std::int32_t width, std::int32_t height, std::uint32_t rgb) {
  const std::size_t stride = Stride(width);
  std::string bytes = "BM";
  Put(bytes, static_cast<std::uint32_t>(54 + stride * static_cast<std::size_t>(height)), 4);
  Put(bytes, 0, 4);
  Put(bytes, 54, 4);  // where the pixels start
  Put(bytes, 40, 4);  // BITMAPINFOHEADER
  Put(bytes, static_cast<std::uint32_t>(width), 4);
  Put(bytes, static_cast<std::uint32_t>(height), 4);
  Put(bytes, 1, 2);        // planes
  Put(bytes, 24, 2);       // bits per pixel
  bytes.append(24, '\0');  // no compression, sizes and palette left to the reader
  std::string row;
  for (std::int32_t x = 0; x < width; ++x) Put(row, rgb, 3);  // blue, green, red
  row.resize(stride, '\0');
  for (std::int32_t y = 0; y < height; ++y) bytes += row;
  return bytes;
}

BmpSize SizeOfBmp(const std::string& bmp) {
  return {static_cast<std::int32_t>(Get32(bmp, 18)), static_cast<std::int32_t>(Get32(bmp, 22))};
}

std::uint32_t BmpPixel(const std::string& bmp, std::int32_t x, std::int32_t y) {
  const BmpSize size = SizeOfBmp(bmp);
  const std::size_t at = Get32(bmp, 10) +
                         Stride(size.width) * static_cast<std::size_t>(size.height - 1 - y) +
                         static_cast<std::size_t>(x) * 3;
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp.at(at + 2))) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp.at(at + 1))) << 8 |
         static_cast<std::uint8_t>(bmp.at(at));
}

}  // namespace morvi::test
