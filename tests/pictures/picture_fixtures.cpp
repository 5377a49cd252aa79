/*
 * Builds the byte strings that picture tests decode, and runs work under a time limit. The small
 * Put functions append integers in either byte order, and the BMP and EXIF builders are made of
 * them. PackRows produces the pixel bytes that MakeBmp places behind its headers; ExifTiff
 * produces a block that WithApp1Exif inserts into a JPEG, such as one from MakeJpeg. MakeBmp does
 * not check that its parts agree, which lets tests describe damaged files.
 */
#include "tests/pictures/picture_fixtures.h"

#include <turbojpeg.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace morvi::test {
namespace {

// Higher bits are dropped, so callers may pass a wider value.
void Put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first: 0x12345678 becomes 78 56 34 12. A height of -3 arrives as 0xFFFFFFFD
// and is stored as its two's complement.
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
void PutBe16(std::string& s, std::uint32_t v) {
  s += static_cast<char>((v >> 8) & 0xFF);
  s += static_cast<char>(v & 0xFF);
}
void PutBe32(std::string& s, std::uint32_t v) {
  PutBe16(s, v >> 16);
  PutBe16(s, v & 0xFFFF);
}

}  // namespace

// The info header and the tables are built first, because the file header in front of them needs
// their sizes for the data offset.
std::string MakeBmp(const BmpParts& bmp) {
  const bool core = bmp.headerSize == 12;
  // Headers of 52, 56, 108 and 124 bytes hold the masks themselves. The 64-byte one is long enough
  // but has other fields there, so its masks go behind it, as with 40 bytes.
  const bool masksInHeader = bmp.headerSize >= 52 && bmp.headerSize != 64;
  std::string info;
  Put32(info, bmp.headerSize);
  if (core) {
    Put16(info, static_cast<std::uint32_t>(bmp.width));
    Put16(info, static_cast<std::uint32_t>(bmp.height));
    Put16(info, 1);
    Put16(info, bmp.bits);
  } else {
    Put32(info, static_cast<std::uint32_t>(bmp.width));
    Put32(info, static_cast<std::uint32_t>(bmp.height));
    Put16(info, 1);
    Put16(info, bmp.bits);
    Put32(info, bmp.compression);
    Put32(info, static_cast<std::uint32_t>(bmp.pixels.size()));
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, static_cast<std::uint32_t>(bmp.clrUsed < 0 ? bmp.palette.size() : bmp.clrUsed));
    Put32(info, 0);
    if (masksInHeader) {
      // Four slots are written even for a 52-byte header, which has room for three; the resize
      // below cuts the fourth off again.
      for (std::size_t i = 0; i < 4; ++i) Put32(info, i < bmp.masks.size() ? bmp.masks[i] : 0);
    }
    if (bmp.headerSize >= 108 && info.size() < 108) {
      Put32(info, 0x73524742);  // 'sRGB'
    }
    // This also shortens: a 16-byte header keeps its size, dimensions, planes and bits and loses
    // everything from the compression on.
    info.resize(bmp.headerSize, '\0');  // the rest of the header (or a short OS/2 one) zeroed
  }
  std::string tables;
  if (!core && !masksInHeader) {
    for (std::uint32_t m : bmp.masks) Put32(tables, m);
  }
  for (std::uint32_t c : bmp.palette) {
    tables += static_cast<char>(c & 0xFF);
    tables += static_cast<char>((c >> 8) & 0xFF);
    tables += static_cast<char>((c >> 16) & 0xFF);
    // The 12-byte header goes with palette entries of three bytes, the others with four.
    if (!core) tables += '\0';
  }
  const std::uint32_t natural = static_cast<std::uint32_t>(14 + info.size() + tables.size());
  const std::uint32_t off = bmp.offBits < 0 ? natural : static_cast<std::uint32_t>(bmp.offBits);
  std::string file = "BM";
  Put32(file, static_cast<std::uint32_t>(natural + bmp.pixels.size()));
  Put32(file, 0);
  Put32(file, off);
  file += info;
  file += tables;
  // A larger offset is filled with zeros up to the data. A smaller one changes only the field, and
  // the pixels stay right behind the tables.
  if (off > natural) file.append(off - natural, '\0');
  file += bmp.pixels;
  return file;
}

std::string PackRows(std::int32_t width, std::int32_t height, int bits, bool topDown,
                     const std::function<std::uint32_t(int, int)>& value) {
  // Rows are rounded up to 4 bytes: 3 pixels of 24 bits are 72 bits, so 12 bytes; 9 pixels of 1
  // bit take 4.
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  std::string out;
  for (int r = 0; r < height; ++r) {
    // `value` is asked with picture coordinates, y = 0 at the top, whatever the storage order.
    // `height` must be positive here.
    const int y = topDown ? r : height - 1 - r;
    std::string row(stride, '\0');
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = value(x, y);
      switch (bits) {
        case 1:
          // The leftmost pixel takes the highest bit; the OR relies on the row starting as zeros.
          row[x / 8] = static_cast<char>(row[x / 8] | (v & 1) << (7 - x % 8));
          break;
        case 4:
          row[x / 2] = static_cast<char>(row[x / 2] | (v & 15) << (x % 2 ? 0 : 4));
          break;
        case 8:
          row[x] = static_cast<char>(v);
          break;
        default:
          for (int b = 0; b < bits / 8; ++b)
            row[static_cast<std::size_t>(x * (bits / 8) + b)] =
                static_cast<char>((v >> (8 * b)) & 0xFF);
      }
    }
    out += row;
  }
  return out;
}

// Colours are 0xRRGGBB without alpha, and only x from 0 to 3 and y from 0 to 2 are valid.
std::uint32_t ReferenceColor(int x, int y) {
  static const std::uint32_t colors[3][4] = {
      {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
      {0x000000, 0x804020, 0xFFFF00, 0x00FFFF},
      {0xFF00FF, 0x0A141E, 0xC86432, 0x7F7F7F},
  };
  return colors[y][x];
}

std::string MakeJpeg(const std::vector<std::uint8_t>& pixels, int width, int height,
                     int pixelFormat, int subsampling, int quality, int flags) {
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(tj, pixels.data(), width, 0, height, pixelFormat, &out, &size,
                             subsampling, quality, flags);
  std::string jpeg;
  if (rc == 0) jpeg.assign(reinterpret_cast<const char*>(out), size);
  // The text belongs to the handle, so it is copied before tjDestroy; throwing waits until the
  // buffer and the handle are released.
  const std::string error = rc == 0 ? "" : tjGetErrorStr2(tj);
  tjFree(out);
  tjDestroy(tj);
  if (rc != 0) throw std::runtime_error("tjCompress2: " + error);
  return jpeg;
}

std::string MakeJpeg(const Rgb32Image& image, int subsampling, int quality, int flags) {
  // Rows are copied one by one into a buffer without gaps, because the image's stride may be wider
  // than its pixels and the overload above passes pitch 0, meaning packed rows.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(image.Width()) * image.Height() * 4);
  for (int y = 0; y < image.Height(); ++y)
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * image.Width() * 4, image.Row(y),
                static_cast<std::size_t>(image.Width()) * 4);
  return MakeJpeg(pixels, image.Width(), image.Height(), TJPF_BGRX, subsampling, quality, flags);
}

// Four different colours in the corners make every flip and quarter turn distinguishable. Their
// borders lie on multiples of 8, the edges of JPEG's blocks.
Rgb32Image QuadImage() {
  Rgb32Image image = Rgb32Image::New(32, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool right = x >= 16;
      const bool bottom = y >= 8;
      image.Row(y)[x] =
          !bottom ? (right ? 0xFF00FF00u : 0xFFFF0000u) : (right ? 0xFFFFFFFFu : 0xFF0000FFu);
    }
  return image;
}

std::string ExifTiff(const std::vector<ExifEntry>& entries, bool bigEndian) {
  auto p16 = [&](std::string& s, std::uint32_t v) { bigEndian ? PutBe16(s, v) : Put16(s, v); };
  auto p32 = [&](std::string& s, std::uint32_t v) { bigEndian ? PutBe32(s, v) : Put32(s, v); };
  std::string tiff = bigEndian ? "MM" : "II";
  p16(tiff, 42);
  // The directory starts at 8, right behind the order mark, the 42 and this offset.
  p32(tiff, 8);
  p16(tiff, static_cast<std::uint32_t>(entries.size()));
  for (const ExifEntry& e : entries) {
    p16(tiff, e.tag);
    p16(tiff, e.type);
    p32(tiff, e.count);
    // As a 32-bit big-endian number, 6 would be 00 00 00 06 and its first two bytes would read as
    // 0.
    if (e.type == 3 && e.count == 1) {
      p16(tiff, e.value);  // a SHORT sits in the first two bytes of the field
      p16(tiff, 0);
    } else {
      p32(tiff, e.value);
    }
  }
  p32(tiff, 0);  // no next IFD
  return tiff;
}

std::string WithApp1Exif(const std::string& jpeg, const std::string& tiff) {
  std::string segment = "\xFF\xE1";
  // The length counts its own two bytes and the six of the "Exif" mark, but not the FF E1. It has
  // 16 bits, so the TIFF block can be at most 65,527 bytes.
  PutBe16(segment, static_cast<std::uint32_t>(2 + 6 + tiff.size()));
  segment += std::string("Exif\0\0", 6);
  segment += tiff;
  // The segment goes right behind the two-byte start marker, ahead of all other segments.
  return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

void WithinDeadline(std::string_view what, const std::function<void()>& work, int seconds) {
  struct Done {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
  };
  auto done = std::make_shared<Done>();
  // `work` may be captured by reference because this function returns only after the join; an
  // exception leaving it would end the program.
  std::thread thread([done, &work] {
    work();
    const std::lock_guard lock(done->mutex);
    done->done = true;
    done->changed.notify_all();
  });
  std::unique_lock lock(done->mutex);
  // The predicate also covers work that finished before the wait began, when the notification has
  // already passed.
  if (!done->changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return done->done; })) {
    // The stuck thread cannot be joined or left behind: the program ends here.
    std::fprintf(stderr, "HANG: %.*s did not end within %d s\n", static_cast<int>(what.size()),
                 what.data(), seconds);
    // _Exit runs no destructors that the stuck thread could still depend on, and need not flush
    // streams, hence the flush first.
    std::fflush(stderr);
    std::_Exit(3);
  }
  lock.unlock();
  thread.join();
}

}  // namespace morvi::test
