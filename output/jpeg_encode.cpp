#include "output/jpeg_encode.h"

#include <turbojpeg.h>

namespace morvi {

void TurboJpegFree::operator()(unsigned char* bytes) const { tjFree(bytes); }

JpegEncoding EncodeJpeg444(const QImage& image, int quality) {
  JpegEncoding out;
  if (image.format() != QImage::Format_RGB32) {
    out.error = "JPEG encoder expects 32-bit RGB pixels";
    return out;
  }
  tjhandle handle = tjInitCompress();
  if (!handle) {
    out.error = tjGetErrorStr2(nullptr);
    return out;
  }
  // Format_RGB32 lies in memory as blue, green, red, reserved on little-endian machines;
  // TJPF_XRGB is the same word seen big-endian.
  constexpr int kPixelFormat =
      QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
  unsigned char* bytes = nullptr;  // turbojpeg allocates and grows it
  unsigned long size = 0;
  const int status = tjCompress2(
      handle, image.constBits(), image.width(), static_cast<int>(image.bytesPerLine()),
      image.height(), kPixelFormat, &bytes, &size, TJSAMP_444, quality, TJFLAG_ACCURATEDCT);
  out.bytes.reset(bytes);
  if (status != 0) {
    out.error = tjGetErrorStr2(handle);
    out.bytes.reset();
  } else {
    out.size = size;
  }
  tjDestroy(handle);
  return out;
}

}  // namespace morvi
