/*
 * Decodes BMP, JPEG and PNG bytes into an Rgb32Image so that tests can compare saved pictures with
 * their source. ReadBack picks the decoder from the leading bytes through FormatOf, and a file
 * that a decoder rejects gives an empty image. The BMP and PNG decoders are deliberately narrow:
 * they accept 24-bit RGB without extras and require the file to end exactly where its structure
 * says. Decoded pixels get a top byte of 0xFF.
 */
#include "tests/output/read_back.h"

#include <turbojpeg.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/support/test_support.h"

namespace morvi::test {
namespace {

// Goes through unsigned char so that bytes from 0x80 up do not turn negative. It does not check
// `at`; the decoders check the size first.
std::uint32_t Byte(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s[at]);
}
// Highest byte first, as PNG stores numbers: 00 00 01 2C in hex gives 300.
std::uint32_t Be32(const std::string& s, std::size_t at) {
  return Byte(s, at) << 24 | Byte(s, at + 1) << 16 | Byte(s, at + 2) << 8 | Byte(s, at + 3);
}
std::uint32_t Le32(const std::string& s, std::size_t at) {
  return Byte(s, at) | Byte(s, at + 1) << 8 | Byte(s, at + 2) << 16 | Byte(s, at + 3) << 24;
}

Rgb32Image Bmp(const std::string& s) {
  // The size test comes first so that the header reads stay in range. The read at 26 covers two
  // fields, planes and bit count: 0x00180001 shifted right by 16 gives 24.
  if (s.size() < 54 || Le32(s, 14) != 40 || (Le32(s, 26) >> 16) != 24 || Le32(s, 30) != 0)
    return {};
  const auto width = static_cast<std::int32_t>(Le32(s, 18));
  const auto height = static_cast<std::int32_t>(Le32(s, 22));
  const std::int32_t rows = height < 0 ? -height : height;
  // Rounds up to a multiple of four: width 37 gives 111 + 3 = 114, then 28 * 4 = 112.
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  const std::size_t offset = Le32(s, 10);
  if (width < 1 || rows < 1 || offset + rowBytes * static_cast<std::size_t>(rows) != s.size())
    return {};
  Rgb32Image image = Rgb32Image::New(width, rows);
  for (std::int32_t y = 0; y < rows; ++y) {
    // A positive height means bottom-up storage. With 5 x 3 pixels, image row 0 is stored row 2,
    // at 54 + 2 * 16 = 86.
    const std::size_t at =
        offset + rowBytes * static_cast<std::size_t>(height < 0 ? y : rows - 1 - y);
    for (std::int32_t x = 0; x < width; ++x) {
      const std::size_t p = at + 3 * static_cast<std::size_t>(x);
      image.Row(y)[x] = 0xFF000000u | Byte(s, p + 2) << 16 | Byte(s, p + 1) << 8 | Byte(s, p);
    }
  }
  return image;
}

Rgb32Image Jpeg(const std::string& s) {
  tjhandle tj = tjInitDecompress();
  int width = 0, height = 0, sampling = 0, colorspace = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  Rgb32Image image;
  if (tjDecompressHeader3(tj, bytes, static_cast<unsigned long>(s.size()), &width, &height,
                          &sampling, &colorspace) == 0) {
    image = Rgb32Image::New(width, height);
    // Decodes straight into the image's rows, with its stride as the pitch. On a little-endian
    // machine BGRX bytes form 0xRRGGBB under an unused top byte. A warning, as for damaged data,
    // counts as failure.
    if (tjDecompress2(tj, bytes, static_cast<unsigned long>(s.size()), image.Bits(), width,
                      static_cast<int>(image.Stride()), height, TJPF_BGRX, 0) != 0 ||
        tjGetErrorCode(tj) == TJERR_WARNING)
      image = {};
  }
  tjDestroy(tj);
  // The row count comes from `image`, which may have been reset above while `height` still holds
  // the header's value.
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < width; ++x) image.Row(y)[x] |= 0xFF000000u;
  return image;
}

int Paeth(int a, int b, int c) {
  // Ties go to a, then b, as the PNG filter requires. With a = 10, b = 4, c = 6, p is 8 and the
  // distances are 2, 4, 2, so the result is 10, not 6.
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

Rgb32Image Png(const std::string& s) {
  std::uint32_t width = 0, height = 0;
  std::string stream;
  bool ended = false;
  for (std::size_t at = 8; !ended;) {
    if (at + 12 > s.size()) return {};
    const std::size_t length = Be32(s, at);
    // Written as a subtraction so that a huge length cannot overflow; the check above keeps the
    // right side from going below zero.
    if (length > s.size() - at - 12) return {};
    const std::string type = s.substr(at + 4, 4);
    const auto* chunk = reinterpret_cast<const Bytef*>(s.data() + at + 4);
    // The checksum covers the type and the data but not the length field.
    if (crc32(0, chunk, static_cast<uInt>(length + 4)) != Be32(s, at + 8 + length)) return {};
    if (type == "IHDR") {
      // 8 bits, RGB, deflate, the five filters, not interlaced.
      if (length != 13 || s.compare(at + 16, 5, std::string("\x08\x02\x00\x00\x00", 5)) != 0)
        return {};
      width = Be32(s, at + 8);
      height = Be32(s, at + 12);
    } else if (type == "IDAT") {
      // The IDAT chunks are pieces of one zlib stream and may be split anywhere, so they are
      // joined before inflating.
      stream += s.substr(at + 8, length);
    }
    ended = type == "IEND";
    at += 12 + length;
    if (ended && at != s.size()) return {};
  }
  // Also catches a file without IHDR, whose sizes are still 0. The upper bound keeps the buffer
  // size below from overflowing 64 bits.
  if (width < 1 || height < 1 || width > 1u << 20 || height > 1u << 20) return {};
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
  // Each row has one filter byte before its pixels.
  std::vector<unsigned char> rows(static_cast<std::size_t>(height) * (rowBytes + 1));
  uLongf size = static_cast<uLongf>(rows.size());
  if (uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(stream.data()),
                 static_cast<uLong>(stream.size())) != Z_OK ||
      size != rows.size())
    return {};
  Rgb32Image image =
      Rgb32Image::New(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
  // The row above the first one counts as all zeros.
  std::vector<unsigned char> previous(rowBytes, 0), row(rowBytes);
  for (std::uint32_t y = 0; y < height; ++y) {
    const unsigned char* in = rows.data() + y * (rowBytes + 1);
    const int filter = in[0];
    for (std::size_t i = 0; i < rowBytes; ++i) {
      // Left, above and above left, each at a distance of one three-byte pixel; outside the
      // picture they are 0.
      const int a = i >= 3 ? row[i - 3] : 0, b = previous[i], c = i >= 3 ? previous[i - 3] : 0;
      const int predicted = filter == 0   ? 0
                            : filter == 1 ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                            : filter == 4 ? Paeth(a, b, c)
                                          : -1;
      if (predicted < 0) return {};
      // The sum wraps modulo 256: 200 + 100 gives 44.
      row[i] = static_cast<unsigned char>(in[1 + i] + predicted);
    }
    for (std::uint32_t x = 0; x < width; ++x)
      image.Row(static_cast<std::int32_t>(y))[x] = 0xFF000000u | std::uint32_t{row[3 * x]} << 16 |
                                                   std::uint32_t{row[3 * x + 1]} << 8 |
                                                   row[3 * x + 2];
    // The finished row becomes the one above; the old buffer is overwritten from the left before
    // it is read.
    previous.swap(row);
  }
  return image;
}

}  // namespace

std::string FormatOf(const std::string& bytes) {
  // rfind with position 0 can match only at the start, so it acts as a prefix test.
  if (bytes.rfind("BM", 0) == 0) return "bmp";
  if (bytes.rfind("\xFF\xD8\xFF", 0) == 0) return "jpeg";
  if (bytes.rfind("\x89PNG\r\n\x1A\n", 0) == 0) return "png";
  return "";
}

Rgb32Image ReadBack(const std::string& bytes) {
  const std::string format = FormatOf(bytes);
  if (format == "bmp") return Bmp(bytes);
  if (format == "jpeg") return Jpeg(bytes);
  if (format == "png") return Png(bytes);
  return {};
}

Rgb32Image ReadBackFile(const std::string& fileName) { return ReadBack(ReadFile(fileName)); }

}  // namespace morvi::test
