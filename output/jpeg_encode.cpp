#include "output/jpeg_encode.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jpegint.h>  // the entropy encoder's interface, to count the symbols of a band
// clang-format on

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "output/strip_pipeline.h"

namespace morvi {
namespace {

// An Rgb32Image's pixel is the word 0xFFRRGGBB: bytes blue, green, red, reserved on
// little-endian machines; JCS_EXT_XRGB is the same word seen big-endian.
constexpr J_COLOR_SPACE kPixelFormat =
    std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
constexpr std::int64_t kBandPixels = 256 * 1024;  // about, per band
constexpr int kMcu = 8;                           // px, each side, at 4:4:4

// How often each Huffman symbol occurs, per table: 0 luma, 1 chroma. The 257th entry is the
// code point reserved so that no code is all ones.
struct SymbolCounts {
  std::array<std::array<long, 257>, 2> dc{};
  std::array<std::array<long, 257>, 2> ac{};
  std::string error;

  void Add(const SymbolCounts& other) {
    for (int t = 0; t < 2; ++t)
      for (int s = 0; s < 257; ++s) {
        dc[t][s] += other.dc[t][s];
        ac[t][s] += other.ac[t][s];
      }
  }
};

struct HuffmanTable {
  std::array<UINT8, 17> bits{};
  std::array<UINT8, 256> values{};
};

// The two least frequent symbols still in play, the later one on a tie; the second is -1 when
// only one is left.
std::pair<int, int> LeastFrequentTwo(const std::array<long, 257>& freq) {
  int c1 = -1, c2 = -1;
  long v = std::numeric_limits<long>::max();  // above any count (a long has 32 bits on Windows)
  for (int i = 0; i <= 256; ++i)
    if (freq[i] && freq[i] <= v) {
      v = freq[i];
      c1 = i;
    }
  v = std::numeric_limits<long>::max();
  for (int i = 0; i <= 256; ++i)
    if (freq[i] && freq[i] <= v && i != c1) {
      v = freq[i];
      c2 = i;
    }
  return {c1, c2};
}

// Each symbol's code length: the two least frequent merged, bottom-up, until one is left.
std::array<int, 257> CodeSizes(std::array<long, 257> freq) {
  std::array<int, 257> codesize{};
  std::array<int, 257> others;  // the next symbol of each merged chain
  others.fill(-1);
  for (;;) {
    auto [c1, c2] = LeastFrequentTwo(freq);
    if (c2 < 0) break;
    freq[c1] += freq[c2];
    freq[c2] = 0;
    ++codesize[c1];
    while (others[c1] >= 0) {
      c1 = others[c1];
      ++codesize[c1];
    }
    others[c1] = c2;
    ++codesize[c2];
    while (others[c2] >= 0) {
      c2 = others[c2];
      ++codesize[c2];
    }
  }
  return codesize;
}

// How many codes have each length, with those over 16 bits moved up the tree; false when a
// code is longer than 32 bits.
bool LengthCounts(const std::array<int, 257>& codesize, std::array<int, 33>& bits) {
  for (int i = 0; i <= 256; ++i)
    if (codesize[i]) {
      if (codesize[i] > 32) return false;
      ++bits[codesize[i]];
    }
  for (int i = 32; i > 16; --i)
    while (bits[i] > 0) {
      int j = i - 2;
      while (bits[j] == 0) --j;
      bits[i] -= 2;
      bits[i - 1] += 1;
      bits[j + 1] += 2;
      bits[j] -= 1;
    }
  return true;
}

// The code lengths of JPEG's Annex K.2 (as libjpeg's optimize_coding makes them): codes built
// bottom-up by merging the two least frequent, then cut to 16 bits.
bool OptimalTable(std::array<long, 257> freq, HuffmanTable& table) {
  freq[256] = 1;
  const std::array<int, 257> codesize = CodeSizes(freq);
  std::array<int, 33> bits{};
  if (!LengthCounts(codesize, bits)) return false;
  int longest = 16;
  while (longest > 0 && bits[longest] == 0) --longest;
  if (longest == 0) return false;  // no symbol besides the reserved one
  --bits[longest];                 // the reserved code point goes
  table.bits[0] = 0;
  for (int i = 1; i <= 16; ++i) table.bits[i] = static_cast<UINT8>(bits[i]);
  int p = 0;
  for (int length = 1; length <= 32; ++length)
    for (int s = 0; s < 256; ++s)
      if (codesize[s] == length) table.values[p++] = static_cast<UINT8>(s);
  return true;
}

// libjpeg reports through a callback that must not return: it jumps back to the band's
// start. Only plain data live between setjmp and longjmp.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Counts instead of codes: put in place of libjpeg's Huffman encoder once the compression has
// started, it sees every block as the encoder would, after the same DCT and quantisation.
struct SymbolCounter {
  jpeg_entropy_encoder pub;  // first, so that libjpeg's pointer is this object's
  SymbolCounts* counts;
  int lastDc[MAX_COMPS_IN_SCAN];
};

void CountNothing(j_compress_ptr, boolean) {}
void FinishNothing(j_compress_ptr) {}

// The coefficients of a block that are not zero, as bits in zigzag order: most are zero, and
// the runs between the others are the distances between the bits. Found in the block's own
// order, eight at a time, then each row's byte of bits moved to the zigzag places by a table.
std::uint64_t ZigzagNonzero(const JCOEF* block) {
  static const auto kRowBits = [] {
    std::array<std::array<std::uint64_t, 256>, 8> table{};
    int zigzagOf[DCTSIZE2];
    for (int k = 0; k < DCTSIZE2; ++k) zigzagOf[jpeg_natural_order[k]] = k;
    for (int row = 0; row < 8; ++row)
      for (int bits = 0; bits < 256; ++bits)
        for (int column = 0; column < 8; ++column)
          if (bits >> column & 1)
            table[row][bits] |= std::uint64_t{1} << zigzagOf[row * 8 + column];
    return table;
  }();
  std::uint64_t zigzag = 0;
  for (int row = 0; row < 8; ++row) {
    const JCOEF* r = block + row * 8;
#if defined(__SSE2__)
    const __m128i zero =
        _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r)), _mm_setzero_si128());
    const unsigned bits =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(zero, zero))) & 0xFF;
#else
    unsigned bits = 0;
    for (int column = 0; column < 8; ++column) bits |= unsigned{r[column] != 0} << column;
#endif
    zigzag |= kRowBits[static_cast<std::size_t>(row)][bits];
  }
  return zigzag;
}

boolean CountMcu(j_compress_ptr cinfo, JBLOCKROW* mcu) {
  auto* self = reinterpret_cast<SymbolCounter*>(cinfo->entropy);
  for (int b = 0; b < cinfo->blocks_in_MCU; ++b) {
    const int ci = cinfo->MCU_membership[b];
    const jpeg_component_info* component = cinfo->cur_comp_info[ci];
    const JCOEF* block = mcu[b][0];
    auto& dc = self->counts->dc[component->dc_tbl_no & 1];
    auto& ac = self->counts->ac[component->ac_tbl_no & 1];
    int diff = block[0] - self->lastDc[ci];
    self->lastDc[ci] = block[0];
    int bits = std::bit_width(static_cast<unsigned>(diff < 0 ? -diff : diff));
    if (bits > 11) return FALSE;
    ++dc[bits];
    std::uint64_t nonzero = ZigzagNonzero(block) & ~std::uint64_t{1};
    int last = 0;
    while (nonzero) {
      const int k = std::countr_zero(nonzero);
      nonzero &= nonzero - 1;
      int run = k - last - 1;
      last = k;
      for (; run > 15; run -= 16) ++ac[0xF0];
      int value = block[jpeg_natural_order[k]];
      if (value < 0) value = -value;
      bits = std::bit_width(static_cast<unsigned>(value));
      if (bits > 10) return FALSE;
      ++ac[(run << 4) + bits];
    }
    if (last < DCTSIZE2 - 1) ++ac[0];  // end of block
  }
  return TRUE;
}

struct Band {
  unsigned char* bytes = nullptr;  // libjpeg's memory destination allocates it with malloc
  unsigned long size = 0;
  std::string error;
  Band() = default;
  Band(Band&& other) noexcept : bytes(other.bytes), size(other.size), error(other.error) {
    other.bytes = nullptr;
  }
  Band& operator=(Band&&) = delete;
  ~Band() { std::free(bytes); }
};

// One band of rows compressed as libturbojpeg's tjCompress2 does at 4:4:4 with the accurate
// DCT; with `tables`, its Huffman tables are those; with `counts`, nothing is coded and the
// symbols are counted instead. Either way every band gets the same DCT and quantisation, so
// the counted symbols are the coded ones.
void CompressRows(const Rgb32ConstView& image, int y0, int rows, int quality,
                  const HuffmanTable* tables, SymbolCounts* counts, Band& band) {
  jpeg_compress_struct cinfo{};
  ErrorManager err{};
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnError;
  SymbolCounter counter{};
  std::vector<JSAMPROW> pointers(static_cast<std::size_t>(rows));
  if (setjmp(err.jump)) {
    band.error = err.message;
    jpeg_destroy_compress(&cinfo);
    return;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &band.bytes, &band.size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(rows);
  cinfo.input_components = 4;
  cinfo.in_color_space = kPixelFormat;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.dct_method = JDCT_ISLOW;
  jpeg_set_colorspace(&cinfo, JCS_YCbCr);
  for (int c = 0; c < cinfo.num_components; ++c)
    cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  if (tables) {
    for (int t = 0; t < 2; ++t) {
      JHUFF_TBL* dc = cinfo.dc_huff_tbl_ptrs[t];
      JHUFF_TBL* ac = cinfo.ac_huff_tbl_ptrs[t];
      std::memcpy(dc->bits, tables[t].bits.data(), sizeof dc->bits);
      std::memcpy(dc->huffval, tables[t].values.data(), sizeof dc->huffval);
      std::memcpy(ac->bits, tables[2 + t].bits.data(), sizeof ac->bits);
      std::memcpy(ac->huffval, tables[2 + t].values.data(), sizeof ac->huffval);
    }
  }
  jpeg_start_compress(&cinfo, TRUE);
  if (counts) {
    counter.pub = {CountNothing, CountMcu, FinishNothing};
    counter.counts = counts;
    cinfo.entropy = &counter.pub;
  }
  for (int r = 0; r < rows; ++r)
    pointers[static_cast<std::size_t>(r)] =
        const_cast<JSAMPROW>(image.bits + (y0 + r) * image.stride);
  while (cinfo.next_scanline < cinfo.image_height) {
    const JDIMENSION done = cinfo.next_scanline;
    if (jpeg_write_scanlines(&cinfo, pointers.data() + done, cinfo.image_height - done) == 0) {
      band.error = "a band's symbols could not be coded";
      jpeg_destroy_compress(&cinfo);
      return;
    }
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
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

// Only a plain baseline file with one scan and no restart interval of its own can be joined.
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

// Bands of whole MCU rows; a restart interval counts MCUs in 16 bits. The bands follow the
// width alone, so the tables and the bytes are the same for any number of threads.
struct BandPlan {
  int height = 0;
  int mcusPerRow = 0;
  int mcuRows = 0;  // a band's
  int bandRows = 0;
  int bands = 0;

  BandPlan(int width, int h) : height(h) {
    mcusPerRow = (width + kMcu - 1) / kMcu;
    mcuRows = static_cast<int>(std::clamp<std::int64_t>(kBandPixels / (std::int64_t{width} * kMcu),
                                                        1, std::max(1, 65535 / mcusPerRow)));
    bandRows = mcuRows * kMcu;
    bands = (height + bandRows - 1) / bandRows;
  }
  int FirstRow(int k) const { return k * bandRows; }
  int RowsOf(int k) const { return std::min(bandRows, height - k * bandRows); }
};

// Every band's symbols, counted side by side and added up. Empty, or why it failed.
std::string CountSymbols(const Rgb32ConstView& image, const BandPlan& plan, int quality,
                         unsigned workers, SymbolCounts& total) {
  const bool counted = InOrderStrips<SymbolCounts>(
      plan.bands, workers,
      [&](int k) {
        SymbolCounts counts;
        Band discarded;
        CompressRows(image, plan.FirstRow(k), plan.RowsOf(k), quality, nullptr, &counts, discarded);
        counts.error = std::move(discarded.error);
        return counts;
      },
      [&](int, SymbolCounts counts) {
        if (!counts.error.empty()) {
          total.error = std::move(counts.error);
          return false;
        }
        total.Add(counts);
        return true;
      });
  if (!counted) return total.error.empty() ? "JPEG encoding stopped" : total.error;
  return {};
}

// Writes the coded bands, in order, as one file: band 0's headers with the whole height and
// a restart interval of one band, then each band's entropy-coded data after a restart marker.
class BandJoiner {
 public:
  BandJoiner(const BandPlan& plan, const ByteWriter& write) : plan_(plan), write_(write) {}

  bool Add(int k, const Band& band) {
    if (!band.error.empty()) return Fail(band.error);
    const unsigned char* p = band.bytes;
    if (plan_.bands == 1) return Write(p, band.size);
    const BandParts parts = Split(p, band.size);
    if (!parts.ok) return Fail("JPEG bands cannot be joined");
    if (!(k == 0 ? WriteHeaders(p, parts) : WriteRestart(k, p, parts))) return false;
    if (!Write(p + parts.entropy, parts.end - parts.entropy)) return false;
    if (k + 1 == plan_.bands) {
      const unsigned char eoi[2] = {0xFF, 0xD9};
      return Write(eoi, 2);
    }
    return true;
  }
  const std::string& error() const { return error_; }

 private:
  bool WriteHeaders(const unsigned char* p, const BandParts& parts) {
    first_ = parts;
    header_.assign(p, p + parts.entropy);
    header_[first_.sof + 5] = static_cast<unsigned char>(plan_.height >> 8);
    header_[first_.sof + 6] = static_cast<unsigned char>(plan_.height & 0xFF);
    const std::uint32_t interval = static_cast<std::uint32_t>(plan_.mcusPerRow) * plan_.mcuRows;
    const unsigned char dri[6] = {0xFF,
                                  0xDD,
                                  0,
                                  4,
                                  static_cast<unsigned char>(interval >> 8),
                                  static_cast<unsigned char>(interval & 0xFF)};
    return Write(header_.data(), first_.sos) && Write(dri, 6) &&
           Write(header_.data() + first_.sos, first_.entropy - first_.sos);
  }

  // Every band must have been coded with the same tables; only its height differs.
  bool WriteRestart(int k, const unsigned char* p, const BandParts& parts) {
    const bool same =
        parts.entropy == first_.entropy && std::equal(p, p + first_.sof + 5, header_.data()) &&
        std::equal(p + first_.sof + 7, p + parts.entropy, header_.data() + first_.sof + 7);
    if (!same) return Fail("JPEG bands were coded differently");
    const unsigned char restart[2] = {0xFF, static_cast<unsigned char>(0xD0 + ((k - 1) & 7))};
    return Write(restart, 2);
  }

  bool Write(const unsigned char* bytes, std::size_t size) {
    return write_(bytes, size) || Fail("write failed");
  }
  bool Fail(std::string why) {
    error_ = std::move(why);
    return false;
  }

  const BandPlan& plan_;
  const ByteWriter& write_;
  std::string error_;
  BandParts first_;
  std::vector<unsigned char> header_;  // band 0's headers, height set to the whole
};

}  // namespace

std::string EncodeJpeg444(const Rgb32ConstView& image, int quality, const ByteWriter& write,
                          unsigned threads) {
  if (image.IsNull() || image.width < 1 || image.height < 1) return "JPEG of an empty picture";
  const BandPlan plan(image.width, image.height);
  const unsigned workers = plan.bands > 1 ? threads : 1;

  // First every band's symbols; then one set of tables made from all of them (the bands join
  // into one scan, so they must share their tables); then the bands coded with it.
  SymbolCounts total;
  if (std::string error = CountSymbols(image, plan, quality, workers, total); !error.empty())
    return error;
  HuffmanTable tables[4];  // DC luma, DC chroma, AC luma, AC chroma
  for (int t = 0; t < 2; ++t)
    if (!OptimalTable(total.dc[t], tables[t]) || !OptimalTable(total.ac[t], tables[2 + t]))
      return "JPEG Huffman tables could not be made";

  BandJoiner joiner(plan, write);
  const bool all = InOrderStrips<Band>(
      plan.bands, workers,
      [&](int k) {
        Band band;
        CompressRows(image, plan.FirstRow(k), plan.RowsOf(k), quality, tables, nullptr, band);
        return band;
      },
      [&](int k, Band band) { return joiner.Add(k, band); });
  if (!all && joiner.error().empty()) return "JPEG encoding stopped";
  return joiner.error();
}

}  // namespace morvi
