#include "pictures/picture_bmp.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace morvi {
namespace {

constexpr std::int64_t kFileHeaderSize = 14;
constexpr std::uint32_t kBlack = 0xFF000000u;  // B, G, R, 0xFF black

enum Compression : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kAlphaBitFields = 6,
};

std::uint32_t Le16(const std::uint8_t* p) { return p[0] | static_cast<std::uint32_t>(p[1]) << 8; }
std::uint32_t Le32(const std::uint8_t* p) {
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

bool ReadAt(BmpSource& device, std::int64_t offset, std::uint8_t* out, std::int64_t count) {
  return device.ReadAt(offset, out, count);
}

// The header fields that decide where the tables and the pixels are, beyond the layout.
struct HeaderFacts {
  std::array<std::uint8_t, kFileHeaderSize + 124> head{};
  std::uint32_t offBits = 0;
  std::uint32_t infoSize = 0;
  bool core = false;  // 3-byte palette entries, 16-bit sides
  bool os2 = false;   // compression 3 and 4 mean Huffman and RLE24
  std::uint32_t clrUsed = 0;

  const std::uint8_t* info() const { return &head[kFileHeaderSize]; }
};

bool Failed(const PictureLoadResult& result) { return result.error != PictureError::None; }

PictureLoadResult ReadHeaders(BmpSource& device, std::int64_t fileSize, HeaderFacts& facts) {
  auto& head = facts.head;
  const std::int64_t headRead = std::min<std::int64_t>(fileSize, head.size());
  if (fileSize < kFileHeaderSize + 16 || !ReadAt(device, 0, head.data(), headRead))
    return PictureFailure(PictureError::Corrupt, "BMP header cut short");
  if (head[0] != 'B' || head[1] != 'M')
    return PictureFailure(PictureError::NotAPicture, "not a BMP");
  facts.offBits = Le32(&head[10]);
  const std::uint32_t infoSize = Le32(&head[14]);
  facts.infoSize = infoSize;

  // 12: core header (16-bit sides); 16..64 other than 40/52/56: OS/2 2.x, whose first
  // fields match the info header's and whose compression 3 and 4 mean Huffman and RLE24;
  // 40, 52, 56, 108, 124: Windows info headers V1 to V5.
  facts.core = infoSize == 12;
  const bool windows =
      infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 108 || infoSize == 124;
  facts.os2 = !facts.core && !windows && infoSize >= 16 && infoSize <= 64;
  if (!facts.core && !windows && !facts.os2)
    return PictureFailure(PictureError::NotAPicture,
                          "unknown BMP header size " + std::to_string(infoSize));
  if (kFileHeaderSize + std::int64_t{infoSize} > fileSize)
    return PictureFailure(PictureError::Corrupt, "BMP header cut short");
  return {};
}

PictureLoadResult ReadSize(HeaderFacts& facts, BmpLayout& layout) {
  const std::uint8_t* info = facts.info();
  std::int64_t width = 0;
  std::int64_t height = 0;
  if (facts.core) {
    width = Le16(info + 4);
    height = Le16(info + 6);
    layout.bits = Le16(info + 10);
  } else {
    width = static_cast<std::int32_t>(Le32(info + 4));
    height = static_cast<std::int32_t>(Le32(info + 8));
    layout.bits = Le16(info + 14);
    // A short OS/2 header leaves the later fields out; they count as 0.
    layout.compression = facts.infoSize >= 20 ? Le32(info + 16) : kRgb;
    facts.clrUsed = facts.infoSize >= 36 ? Le32(info + 32) : 0;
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
  return {};
}

PictureLoadResult CheckEncoding(const HeaderFacts& facts, const BmpLayout& layout) {
  const std::uint32_t bits = layout.bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return PictureFailure(PictureError::NotAPicture, "BMP with " + std::to_string(bits) + " bits");
  const std::uint32_t comp = layout.compression;
  const bool supported =
      comp == kRgb || (comp == kRle8 && bits == 8) || (comp == kRle4 && bits == 4) ||
      (!facts.os2 && (comp == kBitFields || comp == kAlphaBitFields) && (bits == 16 || bits == 32));
  if (!supported)
    return PictureFailure(PictureError::NotAPicture, "BMP compression " + std::to_string(comp) +
                                                         " with " + std::to_string(bits) + " bits");
  return {};
}

// Colour masks: inside a V2+ header, else right after a V1 header (then the tables start
// after them).
PictureLoadResult ReadMasks(BmpSource& device, const HeaderFacts& facts, BmpLayout& layout,
                            std::int64_t& tableStart) {
  const std::uint32_t comp = layout.compression;
  if (comp == kBitFields || comp == kAlphaBitFields) {
    std::array<std::uint8_t, 12> m{};
    if (facts.infoSize >= 52) {
      std::memcpy(m.data(), facts.info() + 40, 12);
    } else {
      if (!ReadAt(device, tableStart, m.data(), 12))
        return PictureFailure(PictureError::Corrupt, "BMP colour masks cut short");
      tableStart += comp == kAlphaBitFields ? 16 : 12;
    }
    layout.masks = {Le32(&m[0]), Le32(&m[4]), Le32(&m[8])};
  } else if (layout.bits == 16) {
    layout.masks = {0x7C00u, 0x03E0u, 0x001Fu};
  } else if (layout.bits == 32) {
    layout.masks = {0xFF0000u, 0xFF00u, 0xFFu};
  }
  return {};
}

// Palette: 3-byte entries after a core header, 4-byte otherwise. Entries the file lacks
// stay black, as do indices past the palette. Sets where the pixel data start.
PictureLoadResult ReadPalette(BmpSource& device, std::int64_t fileSize, const HeaderFacts& facts,
                              std::int64_t tableStart, BmpLayout& layout) {
  const std::uint32_t bits = layout.bits;
  const std::int64_t entrySize = facts.core ? 3 : 4;
  std::int64_t entries = 0;
  if (bits <= 8) {
    const std::int64_t full = std::int64_t{1} << bits;
    entries = facts.clrUsed == 0 || facts.clrUsed > full ? full : facts.clrUsed;
  } else {
    entries = std::min<std::int64_t>(facts.clrUsed, 1 << 16);  // an optional table, skipped
  }
  const std::int64_t offBits = facts.offBits;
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
    std::vector<std::uint8_t> table(static_cast<std::size_t>(entries * entrySize));
    if (tableStart + entries * entrySize > fileSize ||
        !ReadAt(device, tableStart, table.data(), entries * entrySize))
      return PictureFailure(PictureError::Corrupt, "BMP palette cut short");
    for (std::int64_t i = 0; i < entries; ++i) {
      const std::uint8_t* e = &table[static_cast<std::size_t>(i * entrySize)];
      layout.palette[static_cast<std::size_t>(i)] = kBlack |
                                                    static_cast<std::uint32_t>(e[2]) << 16 |
                                                    static_cast<std::uint32_t>(e[1]) << 8 | e[0];
    }
  }
  return {};
}

// Reads the headers, masks and palette and checks them against the file's size, so that
// no pixel memory is taken for a file that cannot hold the picture it claims.
PictureLoadResult ReadLayout(BmpSource& device, std::int64_t fileSize, BmpLayout& layout) {
  HeaderFacts facts;
  if (PictureLoadResult r = ReadHeaders(device, fileSize, facts); Failed(r)) return r;
  if (PictureLoadResult r = ReadSize(facts, layout); Failed(r)) return r;
  if (PictureLoadResult r = CheckEncoding(facts, layout); Failed(r)) return r;
  std::int64_t tableStart = kFileHeaderSize + facts.infoSize;
  if (PictureLoadResult r = ReadMasks(device, facts, layout, tableStart); Failed(r)) return r;
  if (PictureLoadResult r = ReadPalette(device, fileSize, facts, tableStart, layout); Failed(r))
    return r;
  if (layout.dataOffset >= fileSize)
    return PictureFailure(PictureError::Corrupt, "BMP without pixel data");
  return {};
}

Rgb32Image NewImage(const BmpLayout& layout) {
  return Rgb32Image::New(static_cast<std::int32_t>(layout.width),
                         static_cast<std::int32_t>(layout.height));
}

// Row `row` of the file (0 is the first stored) in the image: BMPs are stored bottom-up
// unless the height was negative.
std::uint32_t* ImageRow(Rgb32Image& image, const BmpLayout& layout, std::int64_t row) {
  const std::int64_t y = layout.topDown ? row : layout.height - 1 - row;
  return image.Row(static_cast<std::int32_t>(y));
}

// How the stored pixels of an uncompressed BMP become B, G, R, 0xFF, one row at a time.
struct RowFormat {
  std::uint32_t bits = 0;
  const std::uint32_t* palette = nullptr;
  Channel red, green, blue;
  bool plain32 = false;            // 32 bits with the default masks: the bytes as they are
  std::vector<std::uint32_t> lut;  // 16 bits: every one of the 65536 values, converted

  std::uint32_t Masked(std::uint32_t v) const {
    return kBlack | red(v) << 16 | green(v) << 8 | blue(v);
  }
};

void Row1(const std::uint8_t* in, std::uint32_t* out, std::int64_t w,
          const std::uint32_t* palette) {
  for (std::int64_t x = 0; x < w; ++x) out[x] = palette[(in[x >> 3] >> (7 - (x & 7))) & 1];
}

void Row4(const std::uint8_t* in, std::uint32_t* out, std::int64_t w,
          const std::uint32_t* palette) {
  for (std::int64_t x = 0; x < w; ++x)
    out[x] = palette[(x & 1) ? in[x >> 1] & 0x0F : in[x >> 1] >> 4];
}

void Row8(const std::uint8_t* in, std::uint32_t* out, std::int64_t w,
          const std::uint32_t* palette) {
  for (std::int64_t x = 0; x < w; ++x) out[x] = palette[in[x]];
}

void Row16(const std::uint8_t* in, std::uint32_t* out, std::int64_t w, const std::uint32_t* lut) {
  for (std::int64_t x = 0; x < w; ++x) out[x] = lut[Le16(in + 2 * x)];
}

void Row24(const std::uint8_t* in, std::uint32_t* out, std::int64_t w) {
  for (std::int64_t x = 0; x < w; ++x, in += 3)
    out[x] = kBlack | static_cast<std::uint32_t>(in[2]) << 16 |
             static_cast<std::uint32_t>(in[1]) << 8 | in[0];
}

void Row32(const std::uint8_t* in, std::uint32_t* out, std::int64_t w, const RowFormat& format) {
  if (format.plain32) {
    for (std::int64_t x = 0; x < w; ++x) out[x] = Le32(in + 4 * x) | kBlack;
  } else {
    for (std::int64_t x = 0; x < w; ++x) out[x] = format.Masked(Le32(in + 4 * x));
  }
}

void ConvertRow(const RowFormat& format, const std::uint8_t* in, std::uint32_t* out,
                std::int64_t w) {
  switch (format.bits) {
    case 1:
      Row1(in, out, w, format.palette);
      break;
    case 4:
      Row4(in, out, w, format.palette);
      break;
    case 8:
      Row8(in, out, w, format.palette);
      break;
    case 16:
      Row16(in, out, w, format.lut.data());
      break;
    case 24:
      Row24(in, out, w);
      break;
    default:
      Row32(in, out, w, format);
      break;
  }
}

// The 16-bit table and a read buffer of about 1 MB of whole rows.
PictureLoadResult PrepareRows(const BmpLayout& layout, std::int64_t stride, RowFormat& format,
                              std::vector<std::uint8_t>& chunk) {
  format.bits = layout.bits;
  format.palette = layout.palette.data();
  format.red = Channel(layout.masks[0]);
  format.green = Channel(layout.masks[1]);
  format.blue = Channel(layout.masks[2]);
  format.plain32 = layout.bits == 32 && layout.masks[0] == 0xFF0000u &&
                   layout.masks[1] == 0xFF00u && layout.masks[2] == 0xFFu;
  try {
    if (layout.bits == 16) {
      format.lut.resize(65536);
      for (std::uint32_t v = 0; v < 65536; ++v) format.lut[v] = format.Masked(v);
    }
    const std::int64_t rowsPerChunk = std::max<std::int64_t>(1, (1 << 20) / stride);
    chunk.resize(static_cast<std::size_t>(std::min(rowsPerChunk, layout.height) * stride));
  } catch (const std::bad_alloc&) {
    return PictureFailure(PictureError::OutOfMemory, "BMP buffers");
  }
  return {};
}

PictureLoadResult DecodeUncompressed(BmpSource& device, std::int64_t fileSize,
                                     const BmpLayout& layout) {
  const std::int64_t w = layout.width;
  const std::int64_t h = layout.height;
  const std::int64_t stride = (w * layout.bits + 31) / 32 * 4;
  const std::int64_t used = (w * layout.bits + 7) / 8;  // the last row may lack its padding
  if (layout.dataOffset + stride * (h - 1) + used > fileSize)
    return PictureFailure(PictureError::Corrupt, "BMP pixel data cut short");

  Rgb32Image image = NewImage(layout);
  if (image.IsNull()) return PictureFailure(PictureError::OutOfMemory, "BMP pixels");
  RowFormat format;
  std::vector<std::uint8_t> chunk;
  if (PictureLoadResult r = PrepareRows(layout, stride, format, chunk); Failed(r)) return r;
  const std::int64_t rowsPerChunk = static_cast<std::int64_t>(chunk.size()) / stride;

  for (std::int64_t first = 0; first < h; first += rowsPerChunk) {
    const std::int64_t rows = std::min(rowsPerChunk, h - first);
    const std::int64_t offset = layout.dataOffset + first * stride;
    const std::int64_t bytes = std::min(rows * stride, fileSize - offset);
    if (!ReadAt(device, offset, chunk.data(), bytes))
      return PictureFailure(PictureError::Unreadable, "BMP read failed");
    for (std::int64_t r = 0; r < rows; ++r)
      ConvertRow(format, chunk.data() + r * stride, ImageRow(image, layout, first + r), w);
  }
  PictureLoadResult result;
  result.picture.image = std::move(image);
  return result;
}

// Reads a device forward from `offset` to `end` in chunks, so that a long RLE stream never
// has to be held whole.
class ByteStream {
 public:
  ByteStream(BmpSource& device, std::int64_t offset, std::int64_t end)
      : device_(device), next_(offset), end_(end), buffer_(64 * 1024) {}

  // The next `count` bytes; false (and `failed()` on a read error) when they are not there.
  bool Read(std::uint8_t* out, std::size_t count) {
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

  BmpSource& device_;
  std::int64_t next_;
  std::int64_t end_;
  std::vector<std::uint8_t> buffer_;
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
class RleWalker {
 public:
  RleWalker(BmpSource& device, std::int64_t fileSize, const BmpLayout& layout, Rgb32Image* image)
      : stream_(device, layout.dataOffset, fileSize),
        layout_(layout),
        image_(image),
        rle4_(layout.compression == kRle4) {}

  PictureLoadResult Walk() {
    Step step = Step::Next;
    std::uint8_t code[2];
    while (step == Step::Next && y_ < layout_.height && stream_.Read(code, 2))
      step = Code(code[0], code[1]);
    if (step == Step::Damaged)
      return PictureFailure(PictureError::Corrupt, std::string("BMP RLE data: ") + damage_);
    if (stream_.failed()) return PictureFailure(PictureError::Unreadable, "BMP read failed");
    const std::int64_t w = layout_.width;
    const std::int64_t h = layout_.height;
    const bool complete = ended_ || y_ >= h || (y_ == h - 1 && x_ >= w);
    if (!complete) return PictureFailure(PictureError::Corrupt, "BMP RLE data cut short");
    return {};
  }

 private:
  enum class Step { Next, Stop, Damaged };

  Step Code(std::uint32_t count, std::uint32_t value) {
    if (count > 0) return Run(count, value);
    switch (value) {
      case 0:
        return EndOfLine();
      case 1:
        ended_ = true;
        return Step::Stop;
      case 2:
        return Jump();
      default:
        return Literal(value);
    }
  }

  // `count` pixels of one index (RLE4: two alternating).
  Step Run(std::uint32_t count, std::uint32_t value) {
    if (count > layout_.width - x_) return Damage("a run past the end of its row");
    std::uint32_t* row = Row();
    for (std::uint32_t k = 0; k < count; ++k)
      Put(row, rle4_ ? ((k & 1) ? value & 0x0F : value >> 4) : value);
    return Step::Next;
  }

  Step EndOfLine() {
    x_ = 0;
    ++y_;
    return Step::Next;
  }

  // Right and up by the next two bytes.
  Step Jump() {
    std::uint8_t delta[2];
    if (!stream_.Read(delta, 2)) return Step::Stop;
    if (delta[0] > layout_.width - x_ || delta[1] > layout_.height - 1 - y_)
      return Damage("a jump out of the picture");
    x_ += delta[0];
    y_ += delta[1];
    return Step::Next;
  }

  // `count` literal pixels, padded to an even number of bytes.
  Step Literal(std::uint32_t count) {
    if (count > layout_.width - x_) return Damage("literal pixels past the end of their row");
    const std::size_t bytes = rle4_ ? (count + 1) / 2 : count;
    if (!stream_.Read(literal_, bytes)) return Step::Stop;
    std::uint32_t* row = Row();
    for (std::uint32_t k = 0; k < count; ++k)
      Put(row, rle4_ ? ((k & 1) ? literal_[k / 2] & 0x0F : literal_[k / 2] >> 4) : literal_[k]);
    if (bytes % 2 == 1) stream_.Read(literal_, 1);  // the padding byte, if the file has it
    return Step::Next;
  }

  std::uint32_t* Row() const { return image_ ? ImageRow(*image_, layout_, y_) : nullptr; }
  void Put(std::uint32_t* row, std::uint32_t index) {
    if (row) row[x_] = layout_.palette[index];
    ++x_;
  }
  Step Damage(const char* what) {
    damage_ = what;
    return Step::Damaged;
  }

  ByteStream stream_;
  const BmpLayout& layout_;
  Rgb32Image* image_;
  const bool rle4_;
  std::int64_t x_ = 0;
  std::int64_t y_ = 0;  // stored row, 0 first
  bool ended_ = false;
  const char* damage_ = "";
  std::uint8_t literal_[256];
};

// The stream is checked whole before any pixel memory is taken, so that a damaged or cut file
// costs no more than its own size.
PictureLoadResult DecodeRle(BmpSource& device, std::int64_t fileSize, const BmpLayout& layout) {
  const std::int64_t streamBytes = std::max<std::int64_t>(0, fileSize - layout.dataOffset);
  const std::int64_t pixels = layout.width * layout.height;
  if (pixels > kRleAlwaysAllowedPixels && pixels > streamBytes / 2 * 255)
    return PictureFailure(PictureError::Corrupt, "BMP RLE data of " + std::to_string(streamBytes) +
                                                     " bytes cannot fill " +
                                                     std::to_string(layout.width) + " x " +
                                                     std::to_string(layout.height) + " px");
  PictureLoadResult checked = RleWalker(device, fileSize, layout, nullptr).Walk();
  if (checked.error != PictureError::None) return checked;
  Rgb32Image image = NewImage(layout);
  if (image.IsNull()) return PictureFailure(PictureError::OutOfMemory, "BMP pixels");
  image.Fill(kBlack);
  PictureLoadResult result = RleWalker(device, fileSize, layout, &image).Walk();
  if (result.error == PictureError::None) result.picture.image = std::move(image);
  return result;
}

}  // namespace

PictureLoadResult DecodeBmp(BmpSource& device) {
  const std::int64_t fileSize = device.Size();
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

namespace {

class MemoryBmp final : public BmpSource {
 public:
  MemoryBmp(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::int64_t Size() const override { return static_cast<std::int64_t>(size_); }
  bool ReadAt(std::int64_t offset, std::uint8_t* out, std::int64_t count) override {
    if (offset < 0 || count < 0 || offset > Size() || count > Size() - offset) return false;
    std::memcpy(out, data_ + offset, static_cast<std::size_t>(count));
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace

PictureLoadResult DecodeBmp(const std::uint8_t* data, std::size_t size) {
  MemoryBmp source(data, size);
  return DecodeBmp(source);
}

}  // namespace morvi
