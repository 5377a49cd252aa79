#include "output/png_encode.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "output/strip_pipeline.h"

namespace morvi {
namespace {

constexpr std::size_t kStripBytes = std::size_t{1} << 20;  // filtered bytes per strip, about
constexpr std::size_t kWindow = 32768;                     // deflate's window

void Be32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

inline int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Row y as R, G, B bytes.
void RgbRow(const QImage& image, int y, unsigned char* out) {
  const uchar* p = image.constScanLine(y);
  for (int x = 0; x < image.width(); ++x, p += 4, out += 3) {
    out[0] = p[2];
    out[1] = p[1];
    out[2] = p[0];
  }
}

// Filters one row (`raw` after `prior`, both rowBytes long) into out[0] (the filter type)
// and out[1..rowBytes]: the filter whose bytes, read as signed, sum smallest in magnitude.
class RowFilter {
 public:
  explicit RowFilter(std::size_t rowBytes) : n_(rowBytes), trial_(5 * rowBytes) {}

  void Filter(const unsigned char* raw, const unsigned char* prior, unsigned char* out) {
    unsigned char* t[5];
    for (int f = 0; f < 5; ++f) t[f] = trial_.data() + f * n_;
    std::uint64_t cost[5] = {0, 0, 0, 0, 0};
    auto add = [&](int f, std::size_t i, int v) {
      const auto b = static_cast<unsigned char>(v);
      t[f][i] = b;
      cost[f] += static_cast<std::uint64_t>(b < 128 ? b : 256 - b);
    };
    for (std::size_t i = 0; i < n_; ++i) {
      const int x = raw[i], up = prior[i];
      const int left = i >= 3 ? raw[i - 3] : 0;
      const int corner = i >= 3 ? prior[i - 3] : 0;
      add(0, i, x);
      add(1, i, x - left);
      add(2, i, x - up);
      add(3, i, x - ((left + up) >> 1));
      add(4, i, x - Paeth(left, up, corner));
    }
    const int best = static_cast<int>(std::min_element(cost, cost + 5) - cost);
    out[0] = static_cast<unsigned char>(best);
    std::memcpy(out + 1, t[best], n_);
  }

 private:
  std::size_t n_;
  std::vector<unsigned char> trial_;
};

struct Strip {
  std::vector<unsigned char> deflated;  // raw deflate blocks, ended on a byte boundary
  std::uint32_t adler = 1;              // of the strip's filtered bytes
  std::size_t filteredSize = 0;
  bool failed = false;
};

struct Layout {
  int width = 0;
  int height = 0;
  std::size_t rowBytes = 0;  // RGB bytes of a row, without the filter byte
  int rowsPerStrip = 1;
  int strips = 1;
};

// Filters rows y0..y1-1 (each 1 + rowBytes bytes) into `out`.
void FilterRows(const QImage& image, const Layout& layout, int y0, int y1, RowFilter& filter,
                std::vector<unsigned char>& prior, std::vector<unsigned char>& raw,
                unsigned char* out) {
  if (y0 > 0) {
    RgbRow(image, y0 - 1, prior.data());
  } else {
    std::fill(prior.begin(), prior.end(), 0);
  }
  for (int y = y0; y < y1; ++y, out += layout.rowBytes + 1) {
    RgbRow(image, y, raw.data());
    filter.Filter(raw.data(), prior.data(), out);
    std::swap(raw, prior);
  }
}

Strip DeflateStrip(const QImage& image, const Layout& layout, int level, int k) {
  Strip strip;
  const int y0 = k * layout.rowsPerStrip;
  const int y1 = std::min(layout.height, y0 + layout.rowsPerStrip);
  const std::size_t filteredRow = layout.rowBytes + 1;
  // The rows before the strip whose bytes fill deflate's window: the decoder has them
  // there too, so matches may reach back into them.
  const int primeRows =
      std::min<int>(y0, static_cast<int>((kWindow + filteredRow - 1) / filteredRow));
  try {
    std::vector<unsigned char> prior(layout.rowBytes), raw(layout.rowBytes);
    RowFilter filter(layout.rowBytes);
    std::vector<unsigned char> filtered(static_cast<std::size_t>(y1 - y0 + primeRows) *
                                        filteredRow);
    FilterRows(image, layout, y0 - primeRows, y1, filter, prior, raw, filtered.data());
    const unsigned char* own = filtered.data() + static_cast<std::size_t>(primeRows) * filteredRow;
    const std::size_t ownSize = static_cast<std::size_t>(y1 - y0) * filteredRow;

    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      strip.failed = true;
      return strip;
    }
    if (primeRows > 0) {
      const std::size_t dictionary =
          std::min(kWindow, static_cast<std::size_t>(own - filtered.data()));
      deflateSetDictionary(&zs, own - dictionary, static_cast<uInt>(dictionary));
    }
    strip.deflated.resize(deflateBound(&zs, static_cast<uLong>(ownSize)) + 64);
    zs.next_in = const_cast<unsigned char*>(own);
    zs.avail_in = static_cast<uInt>(ownSize);
    zs.next_out = strip.deflated.data();
    zs.avail_out = static_cast<uInt>(strip.deflated.size());
    const bool last = y1 == layout.height;
    // A sync flush ends the strip with an empty stored block, on a byte boundary, so the
    // next strip's blocks can follow; the last strip ends the stream.
    const int status = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
    strip.failed = last ? status != Z_STREAM_END : (status != Z_OK || zs.avail_in != 0);
    strip.deflated.resize(strip.deflated.size() - zs.avail_out);
    deflateEnd(&zs);
    strip.adler = static_cast<std::uint32_t>(adler32(1, own, static_cast<uInt>(ownSize)));
    strip.filteredSize = ownSize;
  } catch (const std::bad_alloc&) {
    strip.failed = true;
  }
  return strip;
}

// A chunk whose data is `head` then `data` then `tail`.
bool WriteChunk(const ByteWriter& write, const char* type, const unsigned char* head,
                std::size_t headSize, const unsigned char* data, std::size_t size,
                const unsigned char* tail, std::size_t tailSize) {
  unsigned char prefix[8];
  Be32(prefix, static_cast<std::uint32_t>(headSize + size + tailSize));
  std::memcpy(prefix + 4, type, 4);
  uLong crc = crc32(0, prefix + 4, 4);
  if (headSize) crc = crc32(crc, head, static_cast<uInt>(headSize));
  if (size) crc = crc32_z(crc, data, size);
  if (tailSize) crc = crc32(crc, tail, static_cast<uInt>(tailSize));
  unsigned char suffix[4];
  Be32(suffix, static_cast<std::uint32_t>(crc));
  return write(prefix, 8) && (!headSize || write(head, headSize)) && (!size || write(data, size)) &&
         (!tailSize || write(tail, tailSize)) && write(suffix, 4);
}

}  // namespace

std::string EncodePng(const QImage& image, int zlibLevel, const ByteWriter& write,
                      unsigned threads) {
  if (image.format() != QImage::Format_RGB32) return "PNG encoder expects 32-bit RGB pixels";
  if (image.isNull()) return "PNG of an empty picture";
  const int level = std::clamp(zlibLevel, 1, 9);
  Layout layout;
  layout.width = image.width();
  layout.height = image.height();
  layout.rowBytes = static_cast<std::size_t>(layout.width) * 3;
  layout.rowsPerStrip = static_cast<int>(std::clamp<std::size_t>(
      kStripBytes / (layout.rowBytes + 1), 1, static_cast<std::size_t>(layout.height)));
  layout.strips = (layout.height + layout.rowsPerStrip - 1) / layout.rowsPerStrip;

  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  unsigned char ihdr[13] = {};
  Be32(ihdr, static_cast<std::uint32_t>(layout.width));
  Be32(ihdr + 4, static_cast<std::uint32_t>(layout.height));
  ihdr[8] = 8;  // bits per channel
  ihdr[9] = 2;  // RGB
  if (!write(kSignature, 8) || !WriteChunk(write, "IHDR", nullptr, 0, ihdr, 13, nullptr, 0))
    return "write failed";

  // zlib header: deflate with a 32 KiB window, the level's class, no dictionary.
  const int levelClass = level == 1 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned char zlibHead[2] = {0x78, static_cast<unsigned char>(levelClass << 6)};
  zlibHead[1] = static_cast<unsigned char>(zlibHead[1] + 31 - (0x78 * 256 + zlibHead[1]) % 31);
  std::string error;
  uLong adler = adler32(0, nullptr, 0);
  InOrderStrips<Strip>(
      layout.strips, threads, [&](int k) { return DeflateStrip(image, layout, level, k); },
      [&](int k, Strip strip) {
        if (strip.failed) {
          error = "out of memory for the PNG encoder";
          return false;
        }
        adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.filteredSize));
        unsigned char trailer[4];
        Be32(trailer, static_cast<std::uint32_t>(adler));
        const bool first = k == 0, last = k + 1 == layout.strips;
        if (!WriteChunk(write, "IDAT", zlibHead, first ? 2 : 0, strip.deflated.data(),
                        strip.deflated.size(), trailer, last ? 4 : 0)) {
          error = "write failed";
          return false;
        }
        return true;
      });
  if (!error.empty()) return error;
  if (!WriteChunk(write, "IEND", nullptr, 0, nullptr, 0, nullptr, 0)) return "write failed";
  return {};
}

}  // namespace morvi
