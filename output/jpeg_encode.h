#pragma once
// JPEG encoding of 32-bit pixels through libturbojpeg, without chroma subsampling.

#include <QImage>
#include <cstddef>
#include <memory>
#include <string>

namespace morvi {

struct TurboJpegFree {
  void operator()(unsigned char* bytes) const;
};

struct JpegEncoding {
  std::unique_ptr<unsigned char, TurboJpegFree> bytes;
  std::size_t size = 0;
  std::string error;  // empty on success
};

// `image` in Format_RGB32 (the reserved byte is ignored); quality 1..100. Baseline,
// 4:4:4, accurate DCT. The image's pixels are read in place, not copied.
JpegEncoding EncodeJpeg444(const QImage& image, int quality);

}  // namespace morvi
