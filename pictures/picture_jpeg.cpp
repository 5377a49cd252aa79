#include "pictures/picture_jpeg.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/placement_rect.h"
#include "pictures/jpeg_prepare.h"
#include "pictures/jpeg_row_reader.h"
#include "pictures/jpeg_structure.h"

namespace morvi {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;  // B, G, R, 0xFF black

std::uint32_t Be16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }

struct TjDestroy {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDestroy>;

// libjpeg's warnings, by their texts: see JpegWarningIsFormality.
bool Formality(const std::string& message) { return JpegWarningIsFormality(message.c_str()); }

// CMYK as libjpeg delivers it, converted in place to RGB without colour management. The inks
// are taken as stored inverted (255 is no ink), with an Adobe segment or without, as libjpeg's
// own tools and ImageMagick read every CMYK JPEG.
void CmykToRgb(Rgb32Image& image) {
  for (std::int32_t y = 0; y < image.Height(); ++y) {
    auto* p = reinterpret_cast<std::uint8_t*>(image.Row(y));
    for (std::int32_t x = 0; x < image.Width(); ++x, p += 4) {
      const std::uint32_t c = p[0], m = p[1], ye = p[2], k = p[3];
      // Each channel is (1 - ink) x (1 - black).
      const std::uint32_t r = (c * k + 127) / 255;
      const std::uint32_t g = (m * k + 127) / 255;
      const std::uint32_t b = (ye * k + 127) / 255;
      *reinterpret_cast<std::uint32_t*>(p) = kBlack | r << 16 | g << 8 | b;
    }
  }
}

struct Need {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The size the stored (not yet upright) picture must keep so that it still fills what it
// will cover on the board: the whole board when stretched, or its placement rectangle when
// the ratio is kept. The sides swap for a picture stored on its side.
Need NeedFor(std::int32_t width, std::int32_t height, int orientation, std::int32_t boardWidth,
             std::int32_t boardHeight, bool keepRatio) {
  if (boardWidth < 1 || boardHeight < 1) return {width, height};
  const bool sideways = orientation >= 5 && orientation <= 8;
  Need need{boardWidth, boardHeight};
  if (keepRatio) {
    const PixelRect r = PlacementRect(boardWidth, boardHeight, sideways ? height : width,
                                      sideways ? width : height, true, 0);
    need = {std::max(1, r.right - r.left), std::max(1, r.bottom - r.top)};
  }
  return sideways ? Need{need.height, need.width} : need;
}

PictureLoadResult Finish(Rgb32Image image, std::int32_t width, std::int32_t height,
                         int orientation) {
  image = OrientPicture(std::move(image), orientation);
  if (image.IsNull()) return PictureFailure(PictureError::OutOfMemory, "JPEG rotation");
  PictureLoadResult result;
  const bool sideways = orientation >= 5 && orientation <= 8;
  result.picture.image = std::move(image);
  result.picture.Width = sideways ? height : width;
  result.picture.Height = sideways ? width : height;
  return result;
}

// For JPEGs libturbojpeg will not take (chroma sampling other than its named ones): libjpeg's
// full API, under the same limits and with the same rules for damage.
PictureLoadResult DecodeWithJpeglib(const std::uint8_t* data, std::size_t size,
                                    const JpegMarkers& markers, const JpegStructure& structure,
                                    std::int32_t boardWidth, std::int32_t boardHeight,
                                    bool keepRatio) {
  const std::int32_t width = structure.width, height = structure.height;
  if (width < 1 || height < 1) return PictureFailure(PictureError::Corrupt, "JPEG without pixels");
  const JpegScale scale =
      JpegDecodeScale(width, height, markers.orientation, boardWidth, boardHeight, keepRatio);
  JpegFullDecode full = DecodeJpegFull(data, size, scale.denom);
  if (full.error != PictureError::None) return PictureFailure(full.error, full.reason);
  if (full.cmyk) CmykToRgb(full.image);
  return Finish(std::move(full.image), width, height, markers.orientation);
}

}  // namespace

std::optional<PictureLoadResult> PrepareJpeg(const std::uint8_t*& data, std::size_t& size,
                                             const JpegMarkers& markers,
                                             const JpegStructure& structure,
                                             std::vector<std::uint8_t>& withEoi) {
  // A frame may claim up to 65535 x 65535; refused before libjpeg allocates anything.
  if (static_cast<std::int64_t>(markers.frameWidth) * markers.frameHeight > kMaxPicturePixels)
    return PictureFailure(PictureError::TooLarge, "JPEG of " + std::to_string(markers.frameWidth) +
                                                      " x " + std::to_string(markers.frameHeight) +
                                                      " px");
  // Scans, coefficient memory and the entropy decoder's work are bounded before any decoder
  // starts; so is a file cut short, which no decoder may fill with grey.
  if (std::string why = JpegBudgetRefusal(structure); !why.empty())
    return PictureFailure(PictureError::TooComplex, std::move(why));
  if (structure.cutInHeader)
    return PictureFailure(PictureError::Corrupt, "JPEG cut short in a header");
  if (structure.scans > 0 && !structure.endsWithEoi) {
    // Without its final EOI marker a file may still be whole; then it is decoded as if the
    // marker were there, and a last scan that was cut shows as lost data all the same.
    if (!structure.scansComplete)
      return PictureFailure(PictureError::Corrupt, "JPEG cut short: scans missing");
    // An arithmetic decoder fills what is missing with zeros and says nothing: without the
    // marker nothing tells a whole file from one cut in its last scan, so it is refused.
    if (structure.arithmetic)
      return PictureFailure(PictureError::Corrupt, "JPEG cut short: arithmetic-coded data");
    withEoi.reserve(size + 2);
    withEoi.assign(data, data + size);
    withEoi.push_back(0xFF);
    withEoi.push_back(0xD9);
    data = withEoi.data();
    size = withEoi.size();
  }
  return std::nullopt;
}

JpegScale JpegDecodeScale(std::int32_t width, std::int32_t height, int orientation,
                          std::int32_t boardWidth, std::int32_t boardHeight, bool keepRatio) {
  const Need need = NeedFor(width, height, orientation, boardWidth, boardHeight, keepRatio);
  JpegScale scale;
  scale.decoded = JpegDecodeSize(width, height, need.width, need.height);
  while (scale.denom < 8 && (width + scale.denom - 1) / scale.denom > scale.decoded.width)
    scale.denom *= 2;
  return scale;
}

JpegMarkers ReadJpegMarkers(const std::uint8_t* data, std::size_t size) {
  JpegMarkers markers;
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return markers;
  bool exifSeen = false;
  std::size_t pos = 2;
  while (pos < size && data[pos] == 0xFF) {
    while (pos < size && data[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= size) break;
    const std::uint8_t marker = data[pos++];
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) break;  // end of image, start of scan
    if (pos + 2 > size) break;
    const std::size_t length = Be16(data + pos);
    if (length < 2 || length > size - pos) break;
    const std::uint8_t* payload = data + pos + 2;
    const std::size_t payloadSize = length - 2;
    if (marker == 0xE1 && !exifSeen && payloadSize >= 6 &&
        std::memcmp(payload, "Exif\0\0", 6) == 0) {
      exifSeen = true;  // the first EXIF block counts; later ones are often thumbnails' (XMP)
      markers.orientation = ExifOrientation(payload + 6, payloadSize - 6);
    } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
               marker != 0xCC && payloadSize >= 5 && markers.frameWidth == 0) {
      // Frame header: precision, height, width.
      markers.frameHeight = static_cast<std::int32_t>(Be16(payload + 1));
      markers.frameWidth = static_cast<std::int32_t>(Be16(payload + 3));
    }
    pos += length;
  }
  return markers;
}

int ExifOrientation(const std::uint8_t* tiff, std::size_t size) {
  if (size < 8) return 1;
  bool little = false;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    little = true;
  } else if (!(tiff[0] == 'M' && tiff[1] == 'M')) {
    return 1;
  }
  auto u16 = [&](std::size_t at) -> std::uint32_t {
    return little ? tiff[at] | static_cast<std::uint32_t>(tiff[at + 1]) << 8
                  : static_cast<std::uint32_t>(tiff[at]) << 8 | tiff[at + 1];
  };
  auto u32 = [&](std::size_t at) -> std::uint32_t {
    return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
  };
  if (u16(2) != 42) return 1;
  const std::size_t ifd = u32(4);
  if (ifd < 8 || ifd > size - 2) return 1;
  const std::size_t entries = u16(ifd);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t entry = ifd + 2 + 12 * i;
    if (entry + 12 > size) break;
    if (u16(entry) != 0x0112) continue;
    // SHORT, at least one value, held in the entry itself.
    if (u16(entry + 2) != 3 || u32(entry + 4) < 1) return 1;
    const std::uint32_t value = u16(entry + 8);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

namespace {

// The output pixel (x, y) of a picture turned a quarter round takes the input pixel
// (sx, sy) = (x0 + dx * y, y0 + dy * x) of a width x height input: its rows are the input's
// columns. Walked in tiles, so that the input's columns are read from the cache.
Rgb32Image Transposed(const Rgb32Image& in, bool reverseX, bool reverseY) {
  const std::int32_t w = in.Width(), h = in.Height();
  Rgb32Image out = Rgb32Image::New(h, w);
  if (out.IsNull()) return out;
  constexpr std::int32_t kTile = 64;
  for (std::int32_t ty = 0; ty < w; ty += kTile) {
    for (std::int32_t tx = 0; tx < h; tx += kTile) {
      const std::int32_t yEnd = std::min(w, ty + kTile), xEnd = std::min(h, tx + kTile);
      for (std::int32_t y = ty; y < yEnd; ++y) {
        std::uint32_t* row = out.Row(y);
        const std::int32_t sx = reverseX ? w - 1 - y : y;
        for (std::int32_t x = tx; x < xEnd; ++x) row[x] = in.Row(reverseY ? h - 1 - x : x)[sx];
      }
    }
  }
  return out;
}

void Mirror(Rgb32Image& image, bool acrossX, bool acrossY) {
  const std::int32_t w = image.Width(), h = image.Height();
  // Turned half round, packed rows are the whole picture's pixels in reverse order.
  if (acrossX && acrossY && image.Stride() == std::ptrdiff_t{w} * 4) {
    std::reverse(image.Row(0), image.Row(0) + std::int64_t{w} * h);
    return;
  }
  if (acrossY)
    for (std::int32_t y = 0; y < h / 2; ++y)
      std::swap_ranges(image.Row(y), image.Row(y) + w, image.Row(h - 1 - y));
  if (acrossX)
    for (std::int32_t y = 0; y < h; ++y) std::reverse(image.Row(y), image.Row(y) + w);
}

}  // namespace

Rgb32Image OrientPicture(Rgb32Image image, int orientation) {
  if (image.IsNull()) return image;
  // Rotations are clockwise on screen (y grows downwards).
  switch (orientation) {
    case 2:
      Mirror(image, true, false);
      return image;
    case 3:
      Mirror(image, true, true);
      return image;
    case 4:
      Mirror(image, false, true);
      return image;
    case 5:  // transpose
      return Transposed(image, false, false);
    case 6:  // a quarter round
      return Transposed(image, false, true);
    case 7:  // transverse
      return Transposed(image, true, true);
    case 8:  // three quarters round
      return Transposed(image, true, false);
    default:
      return image;
  }
}

JpegSize JpegDecodeSize(std::int32_t width, std::int32_t height, std::int32_t needWidth,
                        std::int32_t needHeight) {
  JpegSize best{width, height};
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  if (!factors) return best;
  // Four times the need: the reduced IDCTs pass the top of their band weakly, so what a
  // Lanczos shrink keeps of a photo's fine detail (against a full decode) was 0.91 with a
  // 2.2x shrink left after a 1/2 decode, 0.955 with 3x and 0.994 with 4x.
  const std::int64_t wantW = std::min<std::int64_t>(std::int64_t{needWidth} * 4, width);
  const std::int64_t wantH = std::min<std::int64_t>(std::int64_t{needHeight} * 4, height);
  double bestScale = 1.0;
  for (int i = 0; i < count; ++i) {
    const tjscalingfactor f = factors[i];
    if (f.num < 1 || f.denom < 1 || f.num > f.denom) continue;  // no enlarging
    // Only 1/8, 1/4, 1/2 and 1/1: libjpeg-turbo's other scaled IDCTs measured slower here
    // than a full-size decode (3/4 took 113 ms where 1/1 took 68 ms for 24 megapixels).
    if (f.num != 1 || (f.denom != 1 && f.denom != 2 && f.denom != 4 && f.denom != 8)) continue;
    const double scale = static_cast<double>(f.num) / f.denom;
    const auto w = static_cast<std::int32_t>(TJSCALED(static_cast<std::int64_t>(width), f));
    const auto h = static_cast<std::int32_t>(TJSCALED(static_cast<std::int64_t>(height), f));
    if (w >= wantW && h >= wantH && scale < bestScale) {
      bestScale = scale;
      best = JpegSize{w, h};
    }
  }
  return best;
}

PictureLoadResult DecodeJpeg(const std::uint8_t* data, std::size_t size, std::int32_t boardWidth,
                             std::int32_t boardHeight, bool keepRatio) {
  const JpegMarkers markers = ReadJpegMarkers(data, size);
  const JpegStructure structure = ReadJpegStructure(data, size);
  std::vector<std::uint8_t> withEoi;
  if (auto failure = PrepareJpeg(data, size, markers, structure, withEoi))
    return std::move(*failure);

  TjHandle tj(tjInitDecompress());
  if (!tj) return PictureFailure(PictureError::OutOfMemory, tjGetErrorStr2(nullptr));
  // libturbojpeg takes an unsigned long size.
  const auto jpegSize = static_cast<unsigned long>(size);
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(tj.get(), data, jpegSize, &width, &height, &subsampling, &colorspace) !=
      0) {
    // Samplings libturbojpeg cannot name, and warnings it takes as failures in a header
    // (bytes skipped before the first scan, which libjpeg passes over), go to the full API.
    const std::string why = tjGetErrorStr2(tj.get());
    if (why.find("subsampling") == std::string::npos && !Formality(why))
      return PictureFailure(PictureError::Corrupt, why);
    return DecodeWithJpeglib(data, size, markers, structure, boardWidth, boardHeight, keepRatio);
  }
  if (width < 1 || height < 1) return PictureFailure(PictureError::Corrupt, "JPEG without pixels");
  // Checked before any pixel memory is taken: a header may claim up to 65535 x 65535.
  if (static_cast<std::int64_t>(width) * height > kMaxPicturePixels)
    return PictureFailure(PictureError::TooLarge, "JPEG of " + std::to_string(width) + " x " +
                                                      std::to_string(height) + " px");

  const JpegSize decoded =
      JpegDecodeScale(width, height, markers.orientation, boardWidth, boardHeight, keepRatio)
          .decoded;
  Rgb32Image image = Rgb32Image::New(decoded.width, decoded.height);
  if (image.IsNull()) return PictureFailure(PictureError::OutOfMemory, "JPEG pixels");

  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  // BGRX is Rgb32Image's byte order; libjpeg-turbo sets the X byte to 0xFF.
  const int format = cmyk ? TJPF_CMYK : TJPF_BGRX;
  // No TJFLAG_LIMITSCANS: the budget above bounds the scans by the work they make.
  const int flags = 0;
  auto decode = [&](int extra) {
    return tjDecompress2(tj.get(), data, jpegSize, image.Bits(), decoded.width,
                         static_cast<int>(image.Stride()), decoded.height, format, flags | extra);
  };
  // The first warning decides: lost picture data make the file corrupt. After what may be a
  // formality, libjpeg's full API decodes the file again and judges every warning, as the
  // streamed path does (bytes skipped are harmless only before the first scan).
  if (decode(TJFLAG_STOPONWARNING) != 0) {
    const std::string first = tjGetErrorStr2(tj.get());
    if (tjGetErrorCode(tj.get()) == TJERR_FATAL || !Formality(first))
      return PictureFailure(PictureError::Corrupt, first);
    image = Rgb32Image();
    return DecodeWithJpeglib(data, size, markers, structure, boardWidth, boardHeight, keepRatio);
  }
  if (cmyk) CmykToRgb(image);
  return Finish(std::move(image), width, height, markers.orientation);
}

}  // namespace morvi
