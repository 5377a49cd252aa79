#include "compose/picture_bmp.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace morvi {
namespace {

constexpr std::int64_t kFileHeaderSize = 14;
constexpr std::uint32_t kBlack = 0xFF000000u;  // Format_RGB32 black

enum Compression : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kAlphaBitFields = 6,
};

std::uint32_t Le16(const uchar* p) { return p[0] | static_cast<std::uint32_t>(p[1]) << 8; }
std::uint32_t Le32(const uchar* p) {
  return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}

// One colour mask of a 16- or 32-bit pixel, expanded to the full 0..255 range (a 5-bit
// 31 gives 255, not 248).
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t max = 0;  // mask >> shift

  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (mask == 0) return;
    while (!((mask >> shift) & 1u)) ++shift;
    max = mask >> shift;
  }
  std::uint32_t operator()(std::uint32_t pixel) const {
    if (max == 0) return 0;
    const std::uint64_t v = (pixel & mask) >> shift;
    return static_cast<std::uint32_t>((v * 255 + max / 2) / max);
  }
};

struct BmpLayout {
  std::int64_t width = 0;
  std::int64_t height = 0;  // rows, always > 0
  bool topDown = false;
  std::uint32_t bits = 0;
  std::uint32_t compression = kRgb;
  std::array<std::uint32_t, 3> masks{};  // red, green, blue
  std::array<std::uint32_t, 256> palette{};
  std::int64_t dataOffset = 0;
};

bool ReadAt(QIODevice& device, std::int64_t offset, uchar* out, std::int64_t count) {
  if (!device.seek(offset)) return false;
  std::int64_t done = 0;
  while (done < count) {
    const qint64 n = device.read(reinterpret_cast<char*>(out) + done, count - done);
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// Reads the headers, masks and palette and checks them against the file's size, so that
// no pixel memory is taken for a file that cannot hold the picture it claims.
PictureLoadResult ReadLayout(QIODevice& device, std::int64_t fileSize, BmpLayout& layout) {
  std::array<uchar, kFileHeaderSize + 124> head{};
  const std::int64_t headRead = std::min<std::int64_t>(fileSize, head.size());
  if (fileSize < kFileHeaderSize + 16 || !ReadAt(device, 0, head.data(), headRead))
    return PictureFailure(PictureError::Corrupt, "BMP header cut short");
  if (head[0] != 'B' || head[1] != 'M')
    return PictureFailure(PictureError::NotAPicture, "not a BMP");
  const std::uint32_t offBits = Le32(&head[10]);
  const std::uint32_t infoSize = Le32(&head[14]);
  const uchar* info = &head[14];

  // 12: core header (16-bit sides); 16..64 other than 40/52/56: OS/2 2.x, whose first
  // fields match the info header's and whose compression 3 and 4 mean Huffman and RLE24;
  // 40, 52, 56, 108, 124: Windows info headers V1 to V5.
  const bool core = infoSize == 12;
  const bool windows =
      infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 108 || infoSize == 124;
  const bool os2 = !core && !windows && infoSize >= 16 && infoSize <= 64;
  if (!core && !windows && !os2)
    return PictureFailure(PictureError::NotAPicture,
                          "unknown BMP header size " + std::to_string(infoSize));
  if (kFileHeaderSize + std::int64_t{infoSize} > fileSize)
    return PictureFailure(PictureError::Corrupt, "BMP header cut short");

  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint32_t clrUsed = 0;
  if (core) {
    width = Le16(info + 4);
    height = Le16(info + 6);
    layout.bits = Le16(info + 10);
  } else {
    width = static_cast<std::int32_t>(Le32(info + 4));
    height = static_cast<std::int32_t>(Le32(info + 8));
    layout.bits = Le16(info + 14);
    // A short OS/2 header leaves the later fields out; they count as 0.
    layout.compression = infoSize >= 20 ? Le32(info + 16) : kRgb;
    clrUsed = infoSize >= 36 ? Le32(info + 32) : 0;
  }
  if (width <= 0 || height == 0)
    return PictureFailure(PictureError::Corrupt,
                          "BMP size " + std::to_string(width) + " x " + std::to_string(height));
  layout.topDown = height < 0;
  layout.width = width;
  layout.height = height < 0 ? -height : height;
  if (layout.width * layout.height > kMaxPicturePixels)
    return PictureFailure(PictureError::TooLarge, "BMP of " + std::to_string(layout.width) + " x " +
                                                      std::to_string(layout.height) + " px");

  const std::uint32_t bits = layout.bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return PictureFailure(PictureError::NotAPicture, "BMP with " + std::to_string(bits) + " bits");
  const std::uint32_t comp = layout.compression;
  const bool supported =
      comp == kRgb || (comp == kRle8 && bits == 8) || (comp == kRle4 && bits == 4) ||
      (!os2 && (comp == kBitFields || comp == kAlphaBitFields) && (bits == 16 || bits == 32));
  if (!supported)
    return PictureFailure(PictureError::NotAPicture, "BMP compression " + std::to_string(comp) +
                                                         " with " + std::to_string(bits) + " bits");

  // Colour masks: inside a V2+ header, else right after a V1 header.
  std::int64_t tableStart = kFileHeaderSize + infoSize;
  if (comp == kBitFields || comp == kAlphaBitFields) {
    std::array<uchar, 12> m{};
    if (infoSize >= 52) {
      std::memcpy(m.data(), info + 40, 12);
    } else {
      if (!ReadAt(device, tableStart, m.data(), 12))
        return PictureFailure(PictureError::Corrupt, "BMP colour masks cut short");
      tableStart += comp == kAlphaBitFields ? 16 : 12;
    }
    layout.masks = {Le32(&m[0]), Le32(&m[4]), Le32(&m[8])};
  } else if (bits == 16) {
    layout.masks = {0x7C00u, 0x03E0u, 0x001Fu};
  } else if (bits == 32) {
    layout.masks = {0xFF0000u, 0xFF00u, 0xFFu};
  }

  // Palette: 3-byte entries after a core header, 4-byte otherwise. Entries the file lacks
  // stay black, as do indices past the palette.
  const std::int64_t entrySize = core ? 3 : 4;
  std::int64_t entries = 0;
  if (bits <= 8) {
    const std::int64_t full = std::int64_t{1} << bits;
    entries = clrUsed == 0 || clrUsed > full ? full : clrUsed;
  } else {
    entries = std::min<std::int64_t>(clrUsed, 1 << 16);  // an optional table, skipped
  }
  std::int64_t dataOffset = tableStart + entries * entrySize;
  if (offBits >= tableStart && offBits < dataOffset) {
    // Some writers keep fewer entries than the header says; the data start tells.
    entries = (offBits - tableStart) / entrySize;
    dataOffset = offBits;
  } else if (offBits >= dataOffset) {
    dataOffset = offBits;
  }  // else the offset is bogus and the data follow the palette
  layout.dataOffset = dataOffset;
  layout.palette.fill(kBlack);
  if (bits <= 8 && entries > 0) {
    std::vector<uchar> table(static_cast<std::size_t>(entries * entrySize));
    if (tableStart + entries * entrySize > fileSize ||
        !ReadAt(device, tableStart, table.data(), entries * entrySize))
      return PictureFailure(PictureError::Corrupt, "BMP palette cut short");
    for (std::int64_t i = 0; i < entries; ++i) {
      const uchar* e = &table[static_cast<std::size_t>(i * entrySize)];
      layout.palette[static_cast<std::size_t>(i)] = kBlack |
                                                    static_cast<std::uint32_t>(e[2]) << 16 |
                                                    static_cast<std::uint32_t>(e[1]) << 8 | e[0];
    }
  }
  if (dataOffset >= fileSize)
    return PictureFailure(PictureError::Corrupt, "BMP without pixel data");
  return {};
}

QImage NewImage(const BmpLayout& layout) {
  return QImage(static_cast<int>(layout.width), static_cast<int>(layout.height),
                QImage::Format_RGB32);
}

// Row `row` of the file (0 is the first stored) in the image: BMPs are stored bottom-up
// unless the height was negative.
std::uint32_t* ImageRow(QImage& image, const BmpLayout& layout, std::int64_t row) {
  const std::int64_t y = layout.topDown ? row : layout.height - 1 - row;
  return reinterpret_cast<std::uint32_t*>(image.scanLine(static_cast<int>(y)));
}

PictureLoadResult DecodeUncompressed(QIODevice& device, std::int64_t fileSize,
                                     const BmpLayout& layout) {
  const std::int64_t w = layout.width;
  const std::int64_t h = layout.height;
  const std::int64_t stride = (w * layout.bits + 31) / 32 * 4;
  const std::int64_t used = (w * layout.bits + 7) / 8;  // the last row may lack its padding
  if (layout.dataOffset + stride * (h - 1) + used > fileSize)
    return PictureFailure(PictureError::Corrupt, "BMP pixel data cut short");

  QImage image = NewImage(layout);
  if (image.isNull()) return PictureFailure(PictureError::OutOfMemory, "BMP pixels");

  // 16-bit pixels go through a table of all 65536 values.
  std::vector<std::uint32_t> lut;
  const Channel red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]);
  const bool plain32 = layout.bits == 32 && layout.masks[0] == 0xFF0000u &&
                       layout.masks[1] == 0xFF00u && layout.masks[2] == 0xFFu;
  std::vector<uchar> chunk;
  try {
    if (layout.bits == 16) {
      lut.resize(65536);
      for (std::uint32_t v = 0; v < 65536; ++v)
        lut[v] = kBlack | red(v) << 16 | green(v) << 8 | blue(v);
    }
    // Rows are read in chunks of about 1 MB.
    const std::int64_t rowsPerChunk = std::max<std::int64_t>(1, (1 << 20) / stride);
    chunk.resize(static_cast<std::size_t>(std::min(rowsPerChunk, h) * stride));
  } catch (const std::bad_alloc&) {
    return PictureFailure(PictureError::OutOfMemory, "BMP buffers");
  }
  const std::int64_t rowsPerChunk = static_cast<std::int64_t>(chunk.size()) / stride;
  const std::uint32_t* palette = layout.palette.data();

  for (std::int64_t first = 0; first < h; first += rowsPerChunk) {
    const std::int64_t rows = std::min(rowsPerChunk, h - first);
    const std::int64_t offset = layout.dataOffset + first * stride;
    const std::int64_t bytes = std::min(rows * stride, fileSize - offset);
    if (!ReadAt(device, offset, chunk.data(), bytes))
      return PictureFailure(PictureError::Unreadable, "BMP read failed");
    for (std::int64_t r = 0; r < rows; ++r) {
      const uchar* in = chunk.data() + r * stride;
      std::uint32_t* out = ImageRow(image, layout, first + r);
      switch (layout.bits) {
        case 1:
          for (std::int64_t x = 0; x < w; ++x) out[x] = palette[(in[x >> 3] >> (7 - (x & 7))) & 1];
          break;
        case 4:
          for (std::int64_t x = 0; x < w; ++x)
            out[x] = palette[(x & 1) ? in[x >> 1] & 0x0F : in[x >> 1] >> 4];
          break;
        case 8:
          for (std::int64_t x = 0; x < w; ++x) out[x] = palette[in[x]];
          break;
        case 16:
          for (std::int64_t x = 0; x < w; ++x) out[x] = lut[Le16(in + 2 * x)];
          break;
        case 24:
          for (std::int64_t x = 0; x < w; ++x, in += 3)
            out[x] = kBlack | static_cast<std::uint32_t>(in[2]) << 16 |
                     static_cast<std::uint32_t>(in[1]) << 8 | in[0];
          break;
        default:  // 32
          if (plain32) {
            for (std::int64_t x = 0; x < w; ++x) out[x] = Le32(in + 4 * x) | kBlack;
          } else {
            for (std::int64_t x = 0; x < w; ++x) {
              const std::uint32_t v = Le32(in + 4 * x);
              out[x] = kBlack | red(v) << 16 | green(v) << 8 | blue(v);
            }
          }
          break;
      }
    }
  }
  PictureLoadResult result;
  result.picture.image = std::move(image);
  return result;
}

// Reads a device forward from `offset` to `end` in chunks, so that a long RLE stream never
// has to be held whole.
class ByteStream {
 public:
  ByteStream(QIODevice& device, std::int64_t offset, std::int64_t end)
      : device_(device), next_(offset), end_(end), buffer_(64 * 1024) {}

  // The next `count` bytes; false (and `failed()` on a read error) when they are not there.
  bool Read(uchar* out, std::size_t count) {
    while (count > 0) {
      if (pos_ == length_ && !Fill()) return false;
      const std::size_t n = std::min(count, length_ - pos_);
      std::memcpy(out, buffer_.data() + pos_, n);
      pos_ += n;
      out += n;
      count -= n;
    }
    return true;
  }
  bool failed() const { return failed_; }

 private:
  bool Fill() {
    if (next_ >= end_) return false;
    const std::int64_t n =
        std::min<std::int64_t>(static_cast<std::int64_t>(buffer_.size()), end_ - next_);
    if (!ReadAt(device_, next_, buffer_.data(), n)) {
      failed_ = true;
      return false;
    }
    next_ += n;
    pos_ = 0;
    length_ = static_cast<std::size_t>(n);
    return true;
  }

  QIODevice& device_;
  std::int64_t next_;
  std::int64_t end_;
  std::vector<uchar> buffer_;
  std::size_t pos_ = 0;
  std::size_t length_ = 0;
  bool failed_ = false;
};

// An RLE stream of this many bytes paints at most 255 pixels per 2-byte code; a picture that
// claims far more than that would be black but for what the file holds. Small pictures are
// let through whatever they claim.
constexpr std::int64_t kRleAlwaysAllowedPixels = std::int64_t{4} << 20;

// Walks an RLE4 or RLE8 stream, painting into `image` unless it is null (a first pass that
// only checks the stream). Pixels that the stream skips (jumps, early ends of lines or of the
// bitmap) stay black. A run, a literal or a jump that goes past the end of its row or below
// the picture is damage, as is a stream that runs out before its end-of-bitmap code with rows
// still missing.
PictureLoadResult WalkRle(QIODevice& device, std::int64_t fileSize, const BmpLayout& layout,
                          QImage* image) {
  ByteStream stream(device, layout.dataOffset, fileSize);
  const bool rle4 = layout.compression == kRle4;
  const std::int64_t w = layout.width;
  const std::int64_t h = layout.height;
  const std::uint32_t* palette = layout.palette.data();
  std::int64_t x = 0;
  std::int64_t y = 0;  // stored row, 0 first
  auto put = [&](std::uint32_t index) {
    if (image) ImageRow(*image, layout, y)[x] = palette[index];
    ++x;
  };
  auto damage = [](const char* what) {
    return PictureFailure(PictureError::Corrupt, std::string("BMP RLE data: ") + what);
  };
  bool ended = false;
  uchar code[2];
  uchar literal[256];
  while (y < h && stream.Read(code, 2)) {
    const std::uint32_t count = code[0];
    const std::uint32_t value = code[1];
    if (count > 0) {  // a run of one index (RLE4: two alternating)
      if (count > w - x) return damage("a run past the end of its row");
      for (std::uint32_t k = 0; k < count; ++k)
        put(rle4 ? ((k & 1) ? value & 0x0F : value >> 4) : value);
    } else if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      ended = true;
      break;
    } else if (value == 2) {  // jump right and up
      if (!stream.Read(code, 2)) break;
      if (code[0] > w - x || code[1] > h - 1 - y) return damage("a jump out of the picture");
      x += code[0];
      y += code[1];
    } else {  // `value` literal pixels, padded to an even number of bytes
      if (value > w - x) return damage("literal pixels past the end of their row");
      const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
      if (!stream.Read(literal, bytes)) break;
      for (std::uint32_t k = 0; k < value; ++k)
        put(rle4 ? ((k & 1) ? literal[k / 2] & 0x0F : literal[k / 2] >> 4) : literal[k]);
      if (bytes % 2 == 1) stream.Read(literal, 1);  // the padding byte, if the file has it
    }
  }
  if (stream.failed()) return PictureFailure(PictureError::Unreadable, "BMP read failed");
  const bool complete = ended || y >= h || (y == h - 1 && x >= w);
  if (!complete) return PictureFailure(PictureError::Corrupt, "BMP RLE data cut short");
  return {};
}

// The stream is checked whole before any pixel memory is taken, so that a damaged or cut file
// costs no more than its own size.
PictureLoadResult DecodeRle(QIODevice& device, std::int64_t fileSize, const BmpLayout& layout) {
  const std::int64_t streamBytes = std::max<std::int64_t>(0, fileSize - layout.dataOffset);
  const std::int64_t pixels = layout.width * layout.height;
  if (pixels > kRleAlwaysAllowedPixels && pixels > streamBytes / 2 * 255)
    return PictureFailure(PictureError::Corrupt, "BMP RLE data of " + std::to_string(streamBytes) +
                                                     " bytes cannot fill " +
                                                     std::to_string(layout.width) + " x " +
                                                     std::to_string(layout.height) + " px");
  PictureLoadResult checked = WalkRle(device, fileSize, layout, nullptr);
  if (checked.error != PictureError::None) return checked;
  QImage image = NewImage(layout);
  if (image.isNull()) return PictureFailure(PictureError::OutOfMemory, "BMP pixels");
  image.fill(kBlack);
  PictureLoadResult result = WalkRle(device, fileSize, layout, &image);
  if (result.error == PictureError::None) result.picture.image = std::move(image);
  return result;
}

}  // namespace

PictureLoadResult DecodeBmp(QIODevice& device) {
  const std::int64_t fileSize = device.size();
  BmpLayout layout;
  PictureLoadResult result = ReadLayout(device, fileSize, layout);
  if (result.error != PictureError::None) return result;
  result = layout.compression == kRle4 || layout.compression == kRle8
               ? DecodeRle(device, fileSize, layout)
               : DecodeUncompressed(device, fileSize, layout);
  if (result.error == PictureError::None) {
    result.picture.Width = static_cast<std::int32_t>(layout.width);
    result.picture.Height = static_cast<std::int32_t>(layout.height);
  }
  return result;
}

}  // namespace morvi
