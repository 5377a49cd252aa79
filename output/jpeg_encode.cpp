#include "output/jpeg_encode.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "output/strip_pipeline.h"

namespace morvi {
namespace {

// Format_RGB32 lies in memory as blue, green, red, reserved on little-endian machines;
// TJPF_XRGB is the same word seen big-endian.
constexpr int kPixelFormat = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
constexpr std::int64_t kBandPixels = 256 * 1024;  // about, per band
constexpr int kMcu = 8;                           // px, each side, at 4:4:4

struct TjFree {
  void operator()(unsigned char* bytes) const { tjFree(bytes); }
};
struct TjDestroy {
  void operator()(void* handle) const { tjDestroy(handle); }
};

struct Band {
  std::unique_ptr<unsigned char, TjFree> bytes;
  unsigned long size = 0;
  std::string error;
};

Band EncodeRows(tjhandle handle, const QImage& image, int y0, int rows, int quality) {
  Band band;
  unsigned char* bytes = nullptr;  // turbojpeg allocates and grows it
  const int status =
      tjCompress2(handle, image.constBits() + static_cast<qsizetype>(y0) * image.bytesPerLine(),
                  image.width(), static_cast<int>(image.bytesPerLine()), rows, kPixelFormat, &bytes,
                  &band.size, TJSAMP_444, quality, TJFLAG_ACCURATEDCT);
  band.bytes.reset(bytes);
  if (status != 0) band.error = tjGetErrorStr2(handle);
  return band;
}

// Where a band's file splits: the headers up to its start-of-scan marker, the scan header,
// and the entropy-coded data up to its end-of-image marker.
struct BandParts {
  std::size_t sof = 0;      // offset of the SOF0 marker
  std::size_t sos = 0;      // offset of the SOS marker
  std::size_t entropy = 0;  // first byte after the SOS segment
  std::size_t end = 0;      // offset of the EOI marker
  bool ok = false;
};

// Only a plain baseline file with one scan and no restart interval of its own can be
// joined (libturbojpeg's TJ_OPTIMIZE, TJ_ARITHMETIC and TJ_RESTART variables change that).
BandParts Split(const unsigned char* p, std::size_t size) {
  BandParts parts;
  if (size < 4 || p[0] != 0xFF || p[1] != 0xD8 || p[size - 2] != 0xFF || p[size - 1] != 0xD9)
    return parts;
  std::size_t pos = 2;
  while (pos + 4 <= size && p[pos] == 0xFF) {
    const unsigned char marker = p[pos + 1];
    const std::size_t length = static_cast<std::size_t>(p[pos + 2]) << 8 | p[pos + 3];
    if (marker == 0xDD || (marker >= 0xC1 && marker <= 0xCF && marker != 0xC4)) return parts;
    if (marker == 0xC0) parts.sof = pos;
    if (marker == 0xDA) {
      parts.sos = pos;
      parts.entropy = pos + 2 + length;
      parts.end = size - 2;
      parts.ok = parts.sof != 0 && parts.entropy <= parts.end;
      return parts;
    }
    pos += 2 + length;
  }
  return parts;
}

}  // namespace

std::string EncodeJpeg444(const QImage& image, int quality, const ByteWriter& write,
                          unsigned threads) {
  if (image.format() != QImage::Format_RGB32) return "JPEG encoder expects 32-bit RGB pixels";
  if (image.isNull()) return "JPEG of an empty picture";
  const int width = image.width(), height = image.height();
  // Bands of whole MCU rows; a restart interval counts MCUs in 16 bits.
  const int mcusPerRow = (width + kMcu - 1) / kMcu;
  const int mcuRows = static_cast<int>(std::clamp<std::int64_t>(
      kBandPixels / (std::int64_t{width} * kMcu), 1, std::max(1, 65535 / mcusPerRow)));
  const int bandRows = mcuRows * kMcu;
  // libturbojpeg reads these from the environment; each makes bands that cannot be joined.
  const bool plain =
      !std::getenv("TJ_OPTIMIZE") && !std::getenv("TJ_ARITHMETIC") && !std::getenv("TJ_RESTART");
  const int bands = plain ? (height + bandRows - 1) / bandRows : 1;

  auto encode = [&](int k) {
    std::unique_ptr<void, TjDestroy> handle(tjInitCompress());
    if (!handle) {
      Band band;
      band.error = tjGetErrorStr2(nullptr);
      return band;
    }
    const int y0 = k * bandRows;
    return EncodeRows(handle.get(), image, y0,
                      bands == 1 ? height : std::min(bandRows, height - y0), quality);
  };

  std::string error;
  BandParts first;
  std::vector<unsigned char> firstHeader;  // band 0's headers, height set to the whole
  const bool all =
      InOrderStrips<Band>(bands, bands > 1 ? threads : 1, encode, [&](int k, Band band) {
        if (!band.error.empty()) {
          error = band.error;
          return false;
        }
        const unsigned char* p = band.bytes.get();
        if (bands == 1) {
          if (!write(p, band.size)) error = "write failed";
          return error.empty();
        }
        const BandParts parts = Split(p, band.size);
        if (!parts.ok) {
          error = "JPEG bands cannot be joined";
          return false;
        }
        if (k == 0) {
          first = parts;
          firstHeader.assign(p, p + parts.entropy);
          firstHeader[first.sof + 5] = static_cast<unsigned char>(height >> 8);
          firstHeader[first.sof + 6] = static_cast<unsigned char>(height & 0xFF);
          const std::uint32_t interval = static_cast<std::uint32_t>(mcusPerRow) * mcuRows;
          const unsigned char dri[6] = {0xFF,
                                        0xDD,
                                        0,
                                        4,
                                        static_cast<unsigned char>(interval >> 8),
                                        static_cast<unsigned char>(interval & 0xFF)};
          if (!write(firstHeader.data(), first.sos) || !write(dri, 6) ||
              !write(firstHeader.data() + first.sos, first.entropy - first.sos)) {
            error = "write failed";
            return false;
          }
        } else {
          // Every band must have been coded with the same tables; only its height differs.
          const bool same =
              parts.entropy == first.entropy &&
              std::equal(p, p + first.sof + 5, firstHeader.data()) &&
              std::equal(p + first.sof + 7, p + parts.entropy, firstHeader.data() + first.sof + 7);
          if (!same) {
            error = "JPEG bands were coded differently";
            return false;
          }
          const unsigned char restart[2] = {0xFF, static_cast<unsigned char>(0xD0 + ((k - 1) & 7))};
          if (!write(restart, 2)) {
            error = "write failed";
            return false;
          }
        }
        if (!write(p + parts.entropy, parts.end - parts.entropy)) {
          error = "write failed";
          return false;
        }
        if (k + 1 == bands) {
          const unsigned char eoi[2] = {0xFF, 0xD9};
          if (!write(eoi, 2)) error = "write failed";
        }
        return error.empty();
      });
  if (!all && error.empty()) error = "JPEG encoding stopped";
  return error;
}

}  // namespace morvi
