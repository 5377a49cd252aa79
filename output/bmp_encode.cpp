#include "output/bmp_encode.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "output/strip_pipeline.h"

namespace morvi {
namespace {

constexpr std::size_t kBandBytes = std::size_t{1} << 20;  // about, per band
constexpr std::uint32_t kDotsPerMeter = 3780;             // 96 dpi

void Le16(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void Le32(unsigned char* p, std::uint32_t v) {
  Le16(p, v & 0xFFFF);
  Le16(p + 2, v >> 16);
}

}  // namespace

std::string EncodeBmp24(const Rgb32ConstView& image, const ByteWriter& write, unsigned threads) {
  if (image.IsNull() || image.width < 1 || image.height < 1) return "BMP of an empty picture";
  const int width = image.width, height = image.height;
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  const std::uint64_t pixelBytes = std::uint64_t{rowBytes} * static_cast<std::uint64_t>(height);
  if (pixelBytes + 54 > 0xFFFFFFFFu) return "BMP larger than 4 GB";

  unsigned char header[54] = {'B', 'M'};
  Le32(header + 2, static_cast<std::uint32_t>(pixelBytes + 54));  // bfSize
  Le32(header + 10, 54);                                          // bfOffBits
  Le32(header + 14, 40);                                          // BITMAPINFOHEADER
  Le32(header + 18, static_cast<std::uint32_t>(width));
  Le32(header + 22, static_cast<std::uint32_t>(height));  // > 0: bottom-up
  Le16(header + 26, 1);                                   // planes
  Le16(header + 28, 24);                                  // bits per pixel
  Le32(header + 34, static_cast<std::uint32_t>(pixelBytes));
  Le32(header + 38, kDotsPerMeter);
  Le32(header + 42, kDotsPerMeter);
  if (!write(header, sizeof header)) return "write failed";

  // Band k holds the stored rows k * bandRows onwards: the board's rows from the bottom.
  const int bandRows = static_cast<int>(
      std::clamp<std::size_t>(kBandBytes / rowBytes, 1, static_cast<std::size_t>(height)));
  const int bands = (height + bandRows - 1) / bandRows;
  struct Band {
    std::vector<unsigned char> bytes;
    bool failed = false;
  };
  std::string error;
  InOrderStrips<Band>(
      bands, threads,
      [&](int k) {
        Band band;
        const int first = k * bandRows, rows = std::min(bandRows, height - first);
        try {
          band.bytes.assign(rowBytes * static_cast<std::size_t>(rows), 0);
        } catch (const std::bad_alloc&) {
          band.failed = true;
          return band;
        }
        for (int r = 0; r < rows; ++r) {
          const auto* in =
              reinterpret_cast<const std::uint8_t*>(image.Row(height - 1 - (first + r)));
          unsigned char* out = band.bytes.data() + rowBytes * static_cast<std::size_t>(r);
          for (int x = 0; x < width; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
          }
        }
        return band;
      },
      [&](int, Band band) {
        if (band.failed) {
          error = "out of memory for the BMP encoder";
        } else if (!write(band.bytes.data(), band.bytes.size())) {
          error = "write failed";
        }
        return error.empty();
      });
  return error;
}

}  // namespace morvi
