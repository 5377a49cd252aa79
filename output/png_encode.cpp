#include "output/png_encode.h"

#ifdef MORVI_HAVE_ISAL
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#endif
#include <zlib.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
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

// Row y as R, G, B bytes.
void RgbRow(const Rgb32ConstView& image, int y, unsigned char* out) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(image.Row(y));
  for (int x = 0, width = image.width; x < width; ++x, p += 4, out += 3) {
    out[0] = p[2];
    out[1] = p[1];
    out[2] = p[0];
  }
}

// The filter's cost: its bytes read as signed, summed in magnitude. A byte b read as signed
// has the magnitude |(b ^ 0x80) - 128|, which SSE2's sum of absolute differences adds 16
// bytes at a time.
std::uint32_t Cost(const unsigned char* t, std::size_t n) {
  std::uint32_t sum = 0;  // a row of 16384 x 3 bytes sums to at most 6.3 million
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  __m128i sums = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
    sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_xor_si128(bytes, flip), flip));
  }
  sum = static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums) +
                                   _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#endif
  for (; i < n; ++i) {
    const std::uint32_t b = t[i];
    sum += b < 128 ? b : 256 - b;
  }
  return sum;
}

// Filters one row (`raw` after `prior`, both rowBytes long) into out[0] (the filter type)
// and out[1..rowBytes]: the filter whose bytes, read as signed, sum smallest in magnitude.
// Each filter has a loop of its own without branches, which compilers vectorise.
class RowFilter {
 public:
  explicit RowFilter(std::size_t rowBytes) : n_(rowBytes), trial_(4 * rowBytes) {}

  void Filter(const unsigned char* raw, const unsigned char* prior, unsigned char* out) {
    unsigned char* sub = trial_.data();
    unsigned char* up = sub + n_;
    unsigned char* average = up + n_;
    unsigned char* paeth = average + n_;
    const std::size_t lead = std::min<std::size_t>(3, n_);  // the first pixel has no left
    for (std::size_t i = 0; i < lead; ++i) {
      sub[i] = raw[i];
      average[i] = static_cast<unsigned char>(raw[i] - (prior[i] >> 1));
      paeth[i] = static_cast<unsigned char>(raw[i] - prior[i]);  // Paeth(0, up, 0) is up
    }
    for (std::size_t i = 0; i < n_; ++i) up[i] = static_cast<unsigned char>(raw[i] - prior[i]);
    for (std::size_t i = lead; i < n_; ++i)
      sub[i] = static_cast<unsigned char>(raw[i] - raw[i - 3]);
    for (std::size_t i = lead; i < n_; ++i)
      average[i] = static_cast<unsigned char>(raw[i] - ((raw[i - 3] + prior[i]) >> 1));
    // In 16 bits, which hold every difference, so that twice as many lanes fit a register.
    for (std::size_t i = lead; i < n_; ++i) {
      const std::int16_t a = raw[i - 3], b = prior[i], c = prior[i - 3];
      const std::int16_t p = static_cast<std::int16_t>(b - c), q = static_cast<std::int16_t>(a - c);
      const std::int16_t r = static_cast<std::int16_t>(p + q);
      const std::int16_t pa = std::max<std::int16_t>(p, static_cast<std::int16_t>(-p));
      const std::int16_t pb = std::max<std::int16_t>(q, static_cast<std::int16_t>(-q));
      const std::int16_t pc = std::max<std::int16_t>(r, static_cast<std::int16_t>(-r));
      const std::int16_t predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      paeth[i] = static_cast<unsigned char>(raw[i] - predicted);
    }
    const unsigned char* trials[5] = {raw, sub, up, average, paeth};
    int best = 0;
    std::uint32_t bestCost = Cost(raw, n_);
    for (int f = 1; f < 5; ++f) {
      const std::uint32_t cost = Cost(trials[f], n_);
      if (cost < bestCost) {
        best = f;
        bestCost = cost;
      }
    }
    out[0] = static_cast<unsigned char>(best);
    std::memcpy(out + 1, trials[best], n_);
  }

 private:
  std::size_t n_;
  std::vector<unsigned char> trial_;
};

struct Strip {
  std::vector<unsigned char> deflated;  // raw deflate blocks, ended on a byte boundary
  std::uint32_t adler = 1;              // of the strip's filtered bytes
  std::uint32_t crc = 0;                // of `deflated`, for the chunk's CRC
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
void FilterRows(const Rgb32ConstView& image, const Layout& layout, int y0, int y1,
                RowFilter& filter, std::vector<unsigned char>& prior,
                std::vector<unsigned char>& raw, unsigned char* out) {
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

// One way to deflate a strip: ISA-L's igzip (several times faster than zlib's fastest level
// for about the same size) or zlib (a few per cent smaller on some pictures).
struct Deflater {
  bool isal;
  int level;
};

// What each effort tries, strip by strip, keeping the smallest: an effort tries all that the
// efforts below it try, so a higher effort never gives a bigger file.
#ifdef MORVI_HAVE_ISAL
constexpr Deflater kTries[] = {{true, 3}, {false, 2}, {false, 6}};
#else
// Without ISA-L (no MinGW build of it: Windows) zlib alone. Its levels 1 to 3 hash no strings
// inside long matches, so a strip loses most of what its dictionary primed (a picture of
// noise rows repeating every second row: 234 919 bytes where level 4 and igzip stay under
// 160 000); level 4 is the fastest that keeps it.
constexpr Deflater kTries[] = {{false, 4}, {false, 2}, {false, 6}};
#endif

// The raw deflate blocks of in[0..size) after the `dictionary` bytes before it, ended on a
// byte boundary (a sync flush) or, for the last strip, ending the stream. False if out of
// memory or refused.
bool Deflate(const Deflater& how, const unsigned char* in, std::size_t size, std::size_t dictionary,
             bool last, std::vector<unsigned char>& out) {
  if (!how.isal) {
    z_stream zs{};
    if (deflateInit2(&zs, how.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    if (dictionary > 0) deflateSetDictionary(&zs, in - dictionary, static_cast<uInt>(dictionary));
    out.resize(deflateBound(&zs, static_cast<uLong>(size)) + 64);
    zs.next_in = const_cast<unsigned char*>(in);
    zs.avail_in = static_cast<uInt>(size);
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    // A sync flush ends the strip with an empty stored block, on a byte boundary, so the
    // next strip's blocks can follow; the last strip ends the stream.
    const int status = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = last ? status == Z_STREAM_END : status == Z_OK && zs.avail_in == 0;
    out.resize(out.size() - zs.avail_out);
    deflateEnd(&zs);
    return ok;
  }
#ifndef MORVI_HAVE_ISAL
  return false;
#else
  isal_zstream zs;
  isal_deflate_init(&zs);
  zs.level = static_cast<std::uint32_t>(how.level);
  constexpr std::uint32_t kLevelBuffer = ISAL_DEF_LVL3_DEFAULT;
  const std::unique_ptr<std::uint8_t[]> levelBuffer(new std::uint8_t[kLevelBuffer]);
  zs.level_buf = levelBuffer.get();
  zs.level_buf_size = kLevelBuffer;
  if (dictionary > 0 && isal_deflate_set_dict(&zs, const_cast<unsigned char*>(in - dictionary),
                                              static_cast<std::uint32_t>(dictionary)) != COMP_OK)
    return false;
  zs.next_in = const_cast<unsigned char*>(in);
  zs.avail_in = static_cast<std::uint32_t>(size);
  zs.end_of_stream = last ? 1 : 0;
  zs.flush = SYNC_FLUSH;
  // Photos shrink; noise may grow a little, and then the output grows until all is flushed.
  out.resize(size + size / 16 + 1024);
  zs.next_out = out.data();
  zs.avail_out = static_cast<std::uint32_t>(out.size());
  for (;;) {
    if (isal_deflate(&zs) != COMP_OK) return false;
    if (zs.avail_out > 0) break;  // everything given is flushed
    const std::size_t done = out.size();
    out.resize(2 * done);
    zs.next_out = out.data() + done;
    zs.avail_out = static_cast<std::uint32_t>(out.size() - done);
  }
  out.resize(zs.total_out);
  return zs.avail_in == 0 && zs.internal_state.state == (last ? ZSTATE_END : ZSTATE_NEW_HDR);
#endif
}

Strip DeflateStrip(const Rgb32ConstView& image, const Layout& layout, int tries, int k) {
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
    const std::size_t dictionary =
        std::min(kWindow, static_cast<std::size_t>(own - filtered.data()));
    const bool last = y1 == layout.height;
    std::vector<unsigned char> trial;
    for (int t = 0; t < tries; ++t) {
      if (!Deflate(kTries[t], own, ownSize, dictionary, last, t == 0 ? strip.deflated : trial)) {
        strip.failed = true;
        return strip;
      }
      if (t > 0 && trial.size() < strip.deflated.size()) std::swap(trial, strip.deflated);
    }
    // The CRC's bytes are never empty: even the last strip's final block takes some.
#ifdef MORVI_HAVE_ISAL
    strip.adler = isal_adler32(1, own, ownSize);
    strip.crc = crc32_gzip_refl(0, strip.deflated.data(), strip.deflated.size());
#else
    strip.adler = static_cast<std::uint32_t>(adler32_z(1, own, ownSize));
    strip.crc =
        static_cast<std::uint32_t>(crc32_z(0, strip.deflated.data(), strip.deflated.size()));
#endif
    strip.filteredSize = ownSize;
  } catch (const std::bad_alloc&) {
    strip.failed = true;
  }
  return strip;
}

// A chunk whose data is `head` then `data` then `tail`; `dataCrc`, when given, is the CRC of
// `data` alone, worked out where the data was made.
bool WriteChunk(const ByteWriter& write, const char* type, const unsigned char* head,
                std::size_t headSize, const unsigned char* data, std::size_t size,
                const unsigned char* tail, std::size_t tailSize,
                const std::uint32_t* dataCrc = nullptr) {
  unsigned char prefix[8];
  Be32(prefix, static_cast<std::uint32_t>(headSize + size + tailSize));
  std::memcpy(prefix + 4, type, 4);
  uLong crc = crc32(0, prefix + 4, 4);
  if (headSize) crc = crc32(crc, head, static_cast<uInt>(headSize));
  if (size && dataCrc) {
    crc = crc32_combine(crc, *dataCrc, static_cast<z_off_t>(size));
  } else if (size) {
    crc = crc32_z(crc, data, size);
  }
  if (tailSize) crc = crc32(crc, tail, static_cast<uInt>(tailSize));
  unsigned char suffix[4];
  Be32(suffix, static_cast<std::uint32_t>(crc));
  return write(prefix, 8) && (!headSize || write(head, headSize)) && (!size || write(data, size)) &&
         (!tailSize || write(tail, tailSize)) && write(suffix, 4);
}

}  // namespace

std::string EncodePng(const Rgb32ConstView& image, PngEffort effort, const ByteWriter& write,
                      unsigned threads) {
  if (image.IsNull() || image.width < 1 || image.height < 1) return "PNG of an empty picture";
  const int tries =
      std::clamp(static_cast<int>(effort) + 1, 1, static_cast<int>(std::size(kTries)));
  Layout layout;
  layout.width = image.width;
  layout.height = image.height;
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

  // zlib header: deflate with a 32 KiB window, the effort as the level's class (fastest,
  // fast, default), no dictionary.
  unsigned char zlibHead[2] = {0x78, static_cast<unsigned char>((tries - 1) << 6)};
  zlibHead[1] = static_cast<unsigned char>(zlibHead[1] + 31 - (0x78 * 256 + zlibHead[1]) % 31);
  std::string error;
  uLong adler = adler32(0, nullptr, 0);
  InOrderStrips<Strip>(
      layout.strips, threads, [&](int k) { return DeflateStrip(image, layout, tries, k); },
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
                        strip.deflated.size(), trailer, last ? 4 : 0, &strip.crc)) {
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
