#include "compose/picture_jpeg.h"

#include <turbojpeg.h>

#include <QTransform>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "compose/board_memory.h"
#include "compose/jpeg_full_decode.h"
#include "compose/jpeg_structure.h"
#include "compose/placement.h"
#include "threads/usable_cpus.h"

namespace morvi {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;  // Format_RGB32 black

std::uint32_t Be16(const uchar* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }

struct TjDestroy {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDestroy>;

// libjpeg's warnings, by their texts: see JpegWarningIsFormality.
bool Formality(const std::string& message) { return JpegWarningIsFormality(message.c_str()); }

// CMYK as libjpeg delivers it, converted in place to RGB without colour management. The inks
// are taken as stored inverted (255 is no ink), with an Adobe segment or without, as libjpeg's
// own tools and ImageMagick read every CMYK JPEG.
void CmykToRgb(QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    uchar* p = image.scanLine(y);
    for (int x = 0; x < image.width(); ++x, p += 4) {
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

PictureLoadResult Finish(QImage image, std::int32_t width, std::int32_t height, int orientation) {
  if (image.format() != QImage::Format_RGB32) {
    image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return PictureFailure(PictureError::OutOfMemory, "JPEG pixels");
  }
  image = OrientPicture(std::move(image), orientation);
  if (image.isNull()) return PictureFailure(PictureError::OutOfMemory, "JPEG rotation");
  PictureLoadResult result;
  const bool sideways = orientation >= 5 && orientation <= 8;
  result.picture.image = std::move(image);
  result.picture.Width = sideways ? height : width;
  result.picture.Height = sideways ? width : height;
  return result;
}

// For JPEGs libturbojpeg will not take (chroma sampling other than its named ones): libjpeg's
// full API, under the same limits and with the same rules for damage.
PictureLoadResult DecodeWithJpeglib(const uchar* data, std::size_t size, const JpegMarkers& markers,
                                    const JpegStructure& structure, std::int32_t boardWidth,
                                    std::int32_t boardHeight, bool keepRatio) {
  const std::int32_t width = structure.width, height = structure.height;
  if (width < 1 || height < 1) return PictureFailure(PictureError::Corrupt, "JPEG without pixels");
  const Need need = NeedFor(width, height, markers.orientation, boardWidth, boardHeight, keepRatio);
  const QSize decoded = JpegDecodeSize(width, height, need.width, need.height);
  int denom = 1;
  while (denom < 8 && (width + denom - 1) / denom > decoded.width()) denom *= 2;
  JpegFullDecode full = DecodeJpegFull(data, size, denom);
  if (full.error != PictureError::None) return PictureFailure(full.error, full.reason);
  if (full.cmyk) CmykToRgb(full.image);
  return Finish(std::move(full.image), width, height, markers.orientation);
}

// The checks every decode of a JPEG starts with. A failure, or the bytes to decode (`data`
// and `size` point into `withEoi` when the file lacked only its EOI marker).
std::optional<PictureLoadResult> Prepare(const uchar*& data, std::size_t& size,
                                         const JpegMarkers& markers, const JpegStructure& structure,
                                         std::vector<uchar>& withEoi) {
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

}  // namespace

JpegMarkers ReadJpegMarkers(const uchar* data, std::size_t size) {
  JpegMarkers markers;
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return markers;
  bool exifSeen = false;
  std::size_t pos = 2;
  while (pos < size && data[pos] == 0xFF) {
    while (pos < size && data[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= size) break;
    const uchar marker = data[pos++];
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) break;  // end of image, start of scan
    if (pos + 2 > size) break;
    const std::size_t length = Be16(data + pos);
    if (length < 2 || length > size - pos) break;
    const uchar* payload = data + pos + 2;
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

int ExifOrientation(const uchar* tiff, std::size_t size) {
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

QImage OrientPicture(QImage image, int orientation) {
  // Rotations are clockwise on screen (y grows downwards).
  switch (orientation) {
    case 2:
      return std::move(image).mirrored(true, false);
    case 3:
      return std::move(image).mirrored(true, true);
    case 4:
      return std::move(image).mirrored(false, true);
    case 5:  // transpose
      return std::move(image).mirrored(false, true).transformed(QTransform().rotate(90));
    case 6:
      return image.transformed(QTransform().rotate(90));
    case 7:  // transverse
      return std::move(image).mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
      return image.transformed(QTransform().rotate(270));
    default:
      return image;
  }
}

QSize JpegDecodeSize(std::int32_t width, std::int32_t height, std::int32_t needWidth,
                     std::int32_t needHeight) {
  QSize best(width, height);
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
      best = QSize(w, h);
    }
  }
  return best;
}

PictureLoadResult DecodeJpeg(const uchar* data, std::size_t size, std::int32_t boardWidth,
                             std::int32_t boardHeight, bool keepRatio) {
  const JpegMarkers markers = ReadJpegMarkers(data, size);
  const JpegStructure structure = ReadJpegStructure(data, size);
  std::vector<uchar> withEoi;
  if (auto failure = Prepare(data, size, markers, structure, withEoi)) return std::move(*failure);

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

  const Need need = NeedFor(width, height, markers.orientation, boardWidth, boardHeight, keepRatio);
  const QSize decoded = JpegDecodeSize(width, height, need.width, need.height);
  QImage image = NewRgb32Image(decoded.width(), decoded.height());
  if (image.isNull()) return PictureFailure(PictureError::OutOfMemory, "JPEG pixels");

  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  // BGRX is Format_RGB32's byte order; libjpeg-turbo sets the X byte to 0xFF.
  const int format = cmyk ? TJPF_CMYK : TJPF_BGRX;
  // No TJFLAG_LIMITSCANS: the budget above bounds the scans by the work they make.
  const int flags = 0;
  auto decode = [&](int extra) {
    return tjDecompress2(tj.get(), data, jpegSize, image.bits(), decoded.width(),
                         static_cast<int>(image.bytesPerLine()), decoded.height(), format,
                         flags | extra);
  };
  // The first warning decides: lost picture data make the file corrupt. After what may be a
  // formality, libjpeg's full API decodes the file again and judges every warning, as the
  // streamed path does (bytes skipped are harmless only before the first scan).
  if (decode(TJFLAG_STOPONWARNING) != 0) {
    const std::string first = tjGetErrorStr2(tj.get());
    if (tjGetErrorCode(tj.get()) == TJERR_FATAL || !Formality(first))
      return PictureFailure(PictureError::Corrupt, first);
    image = QImage();
    return DecodeWithJpeglib(data, size, markers, structure, boardWidth, boardHeight, keepRatio);
  }
  if (cmyk) CmykToRgb(image);
  return Finish(std::move(image), width, height, markers.orientation);
}

namespace {

// Decoders turning a multi-scan file's coefficients into rows: one for a small picture.
unsigned JpegRowMakers(QSize decoded, unsigned threads) {
  if (threads == 1 || std::int64_t{decoded.width()} * decoded.height() < (2 << 20)) return 1;
  return std::max(1u, ThreadBudget(8) / 4);
}

}  // namespace

std::optional<PictureLoadResult> PlaceJpegStreamed(const uchar* data, std::size_t size,
                                                   std::int32_t decodeWidth,
                                                   std::int32_t decodeHeight, bool keepRatio,
                                                   std::int16_t drawPoint, Board& board,
                                                   unsigned threads) {
  const JpegMarkers markers = ReadJpegMarkers(data, size);
  const JpegStructure structure = ReadJpegStructure(data, size);
  std::vector<uchar> withEoi;
  if (auto failure = Prepare(data, size, markers, structure, withEoi)) return failure;
  // Stored upright, mirrored or turned half round: the rows come in the board's order or the
  // reverse, each from the left or from the right.
  const int orientation = markers.orientation;
  if (orientation < 1 || orientation > 4) return std::nullopt;
  const RowOrder order{orientation == 3 || orientation == 4, orientation == 2 || orientation == 3};
  const std::int32_t width = structure.width, height = structure.height;
  if (width < 1 || height < 1 || std::int64_t{width} * height > kMaxPicturePixels)
    return std::nullopt;
  // The scale DecodeJpeg takes, so that the pixels are the same.
  const Need need = NeedFor(width, height, orientation, decodeWidth, decodeHeight, keepRatio);
  const QSize decoded = JpegDecodeSize(width, height, need.width, need.height);
  int denom = 1;
  while (denom < 8 && (width + denom - 1) / denom > decoded.width()) denom *= 2;
  JpegRowReader reader;
  if (!reader.Open(data, size, denom, structure, threads) || reader.Cmyk() ||
      reader.Width() != decoded.width() || reader.Height() != decoded.height())
    return std::nullopt;

  bool started = false;
  // Started at the first band: a multi-scan file is decoded whole here, which is wasted
  // when the placement is not streamed.
  const RowReader read = [&](uchar* rows, qsizetype stride, std::int32_t count) {
    if (!started && !reader.Start()) return false;
    started = true;
    return reader.Read(rows, static_cast<std::size_t>(stride), count);
  };
  // A multi-scan file's rows are made from coefficients held in memory, by two decoders at
  // once: for a 24-megapixel photo that pass takes a core 50 ms. Made as the scans finish
  // the rows, they mostly wait for the last scan, which more decoders cannot hurry: four
  // were no faster than two, and held 6 MB more of rows.
  ParallelRows parallel;
  parallel.readers = reader.Readers(JpegRowMakers(decoded, threads));
  parallel.read = [&reader](unsigned r, uchar* rows, qsizetype stride, std::int32_t first,
                            std::int32_t count) {
    return reader.ReadAt(r, rows, static_cast<std::size_t>(stride), first, count);
  };
  // A decode that stops making progress (which no reasoning about its waits allows) is let go
  // for the whole-picture path, whose one decoder waits for nothing.
  StreamWatch watch;
  watch.progress = [&reader] { return reader.Progress(); };
  watch.cancel = [&reader] { reader.Cancel(); };
  switch (PlacePictureRows(board, width, height, decoded.width(), decoded.height(), read, keepRatio,
                           drawPoint, threads, order, parallel.readers > 1 ? &parallel : nullptr,
                           &watch)) {
    case StreamResample::NotStreamed:
    case StreamResample::Stalled:
      return std::nullopt;
    case StreamResample::OutOfMemory:
      return PictureFailure(PictureError::OutOfMemory, "JPEG rows");
    case StreamResample::SourceFailed:
      return PictureFailure(reader.error, reader.reason);
    case StreamResample::Done:
      break;
  }
  if (!reader.Finish()) return PictureFailure(reader.error, reader.reason);
  PictureLoadResult result;
  result.picture.Width = width;
  result.picture.Height = height;
  return result;
}

}  // namespace morvi
