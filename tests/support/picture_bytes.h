#pragma once
// Byte surgery for hand-made picture files: the hostile seeds of the fuzzer and the tests'
// damaged or boastful pictures are built from the same pieces. Standard C++ only.

#include <cstddef>
#include <cstdint>
#include <string>

namespace morvi::test {

// Little-endian fields written over bytes already there (BMP headers).
inline void PutLe16At(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void PutLe32At(std::string& s, std::size_t at, std::uint32_t v) {
  PutLe16At(s, at, v & 0xFFFF);
  PutLe16At(s, at + 2, v >> 16);
}

// The JPEG with its frame header (baseline or progressive) changed to claim width x height;
// unchanged when it has none.
inline std::string WithJpegFrameSize(std::string jpeg, int width, int height) {
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
      jpeg[i + 5] = static_cast<char>(height >> 8);
      jpeg[i + 6] = static_cast<char>(height & 0xFF);
      jpeg[i + 7] = static_cast<char>(width >> 8);
      jpeg[i + 8] = static_cast<char>(width & 0xFF);
      return jpeg;
    }
  }
  return jpeg;
}

// The offset of the last start-of-scan marker.
inline std::size_t LastJpegScan(const std::string& jpeg) { return jpeg.rfind("\xFF\xDA"); }

// The last scan repeated `times` more times before the end marker.
inline std::string WithExtraJpegScans(const std::string& jpeg, int times) {
  const std::size_t last = LastJpegScan(jpeg);
  const std::string scan = jpeg.substr(last, jpeg.size() - 2 - last);
  std::string out = jpeg.substr(0, jpeg.size() - 2);
  for (int i = 0; i < times; ++i) out += scan;
  return out + "\xFF\xD9";
}

// An RLE BMP (bits 8: RLE8, 4: RLE4) with a grey palette and the given stream.
inline std::string RleBmp(std::int32_t width, std::int32_t height, int bits,
                          const std::string& stream) {
  const std::uint32_t colours = bits == 8 ? 256 : 16;
  const std::uint32_t offset = 14 + 40 + colours * 4;
  std::string s(offset, '\0');
  s[0] = 'B';
  s[1] = 'M';
  PutLe32At(s, 2, offset + static_cast<std::uint32_t>(stream.size()));
  PutLe32At(s, 10, offset);
  PutLe32At(s, 14, 40);
  PutLe32At(s, 18, static_cast<std::uint32_t>(width));
  PutLe32At(s, 22, static_cast<std::uint32_t>(height));
  PutLe16At(s, 26, 1);
  PutLe16At(s, 28, static_cast<std::uint32_t>(bits));
  PutLe32At(s, 30, bits == 8 ? 1 : 2);
  PutLe32At(s, 34, static_cast<std::uint32_t>(stream.size()));
  for (std::uint32_t i = 0; i < colours; ++i) {
    const auto v = static_cast<char>(i * 255 / (colours - 1));
    s[54 + 4 * i] = s[55 + 4 * i] = s[56 + 4 * i] = v;
  }
  return s + stream;
}

}  // namespace morvi::test
