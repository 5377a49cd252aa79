#include "output/image_output.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include "files/atomic_file.h"
#include "files/path_text.h"
#include "output/bmp_encode.h"
#include "output/jpeg_encode.h"
#include "output/png_encode.h"
#include "text/ascii_case.h"

namespace morvi {

namespace {

// Byte offset where the last `count` UTF-8 characters begin (0 when there are fewer).
std::size_t LastCharactersStart(std::string_view text, int count) {
  std::size_t i = text.size();
  while (i > 0 && count > 0) {
    --i;
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) --count;  // not a continuation byte: a character starts here
  }
  return count > 0 ? 0 : i;
}

// The writers' unsigned quality byte; a hand-edited value beyond it takes the nearer end.
std::uint8_t QualityByte(std::int16_t quality) {
  return static_cast<std::uint8_t>(std::clamp<int>(quality, 0, 255));
}

// libjpeg's quality scale is 1..100; 0 means the smallest file there is, not "unset".
int JpegQuality(std::uint8_t byte) { return std::clamp<int>(byte, 1, 100); }

// PNG is lossless, so quality trades time for size, the right way round: a higher quality
// never gives a bigger file, since each effort tries what the ones below it try and each
// strip keeps the smallest. 0..69 -> Fast (ISA-L level 3), 70..89 -> Smaller (and zlib 2),
// 90 and above -> Smallest (and zlib 6). The encoder alone (filters, deflate, checksums)
// on 15 threads, a 24 MP photo with a calendar on 1920x1080 / 3840x2160 / 7680x4320: Fast
// 13 / 23 / 74 ms for 3.84 / 14.5 / 45.5 MB, Smaller 46 / 85 / 241 ms for 3.75 / 14.2 / 45.5
// MB, Smallest 104 / 195 / 896 ms for 3.75 / 14.2 / 44.1 MB. zlib alone, with the slower
// filters before, took 35 / 59 / 159 ms at level 1, 38 / 66 / 180 at 2, 53 / 95 / 255 at 4
// and 61 / 123 / 668 at 6, and levels 4 and 6 gave bigger files than level 2 at the two
// smaller sizes. ISA-L's levels 1 and 2 save 2 to 6 ms of deflate for up to 2 % more; its
// level 0 grows noisy rows.
PngEffort PngEffortFor(std::uint8_t byte) {
  if (byte >= 90) return PngEffort::Smallest;
  return byte >= 70 ? PngEffort::Smaller : PngEffort::Fast;
}

// The top-left width x height px of the board, sharing the board's pixels.
Rgb32ConstView AreaView(const Rgb32Image& board, int width, int height) {
  return {board.Bits(), width, height, board.Stride()};
}

std::string Reason(const char* what, const std::string& fileName, const std::string& detail) {
  std::string reason = std::string(what) + " " + fileName;
  if (!detail.empty()) reason += ": " + detail;
  return reason;
}

void Fail(SaveResult& result, SaveError error, std::string reason) {
  result.ok = false;
  result.error = error;
  result.reason = std::move(reason);
}

// Encodes `area` into the file. False with the error and reason set in `result`.
bool Encode(AtomicFileWriter& file, const Rgb32ConstView& area, std::int16_t format,
            std::uint8_t quality, SaveResult& result) {
  const ByteWriter write = [&file](const unsigned char* bytes, std::size_t size) {
    return file.Write(bytes, size);
  };
  std::string encodeFailure;
  if (format == 1) {
    encodeFailure = EncodeJpeg444(area, JpegQuality(quality), write);
  } else if (format == 2) {
    encodeFailure = EncodePng(area, PngEffortFor(quality), write);
  } else {
    encodeFailure = EncodeBmp24(area, write);
  }
  if (!file.result().ok) {
    Fail(result, SaveError::WriteFailed, file.result().reason);
    return false;
  }
  if (!encodeFailure.empty()) {
    Fail(result, SaveError::EncodeFailed,
         Reason("cannot encode", PathText(result.fileName), encodeFailure));
    return false;
  }
  return true;
}

}  // namespace

const char* ImageExtension(std::int16_t format) {
  switch (format) {
    case 1:
      return ".jpg";
    case 2:
      return ".png";
    default:
      return ".bmp";
  }
}

std::string CompleteImageFileName(const std::string& path, std::int16_t format) {
  const std::string_view extension = ImageExtension(format);
  const std::string_view tail = std::string_view(path).substr(LastCharactersStart(path, 4));
  if (EqualsIgnoringAsciiCase(tail, extension)) return path;
  return path + std::string(extension);
}

SaveResult SaveBoardImage(const Board& board, std::int32_t width, std::int32_t height,
                          std::int16_t format, const std::filesystem::path& path,
                          std::int16_t quality,
                          std::int16_t /*option: meaningful only to the old JPEG writer*/) {
  SaveResult result;
  result.fileName = PathOfText(CompleteImageFileName(PathText(path), format));
  if (width < 1 || height < 1) {
    Fail(result, SaveError::BadSize,
         "area " + std::to_string(width) + "x" + std::to_string(height) + " px is empty");
    return result;
  }
  const int areaWidth = std::min(width, board.Width());
  const int areaHeight = std::min(height, board.Height());
  if (areaWidth < 1 || areaHeight < 1) {
    Fail(result, SaveError::BadSize, "the board is empty");
    return result;
  }
  const Rgb32ConstView area = AreaView(board.Image(), areaWidth, areaHeight);

  // The new picture goes to a temporary file beside the target and replaces it only when
  // complete; on any failure the temporary file is dropped and the old picture stays.
  AtomicFileWriter file{result.fileName};
  if (const WriteResult opened = file.Open(); !opened.ok) {
    Fail(result,
         opened.error == FileWriteError::NotRegularFile ? SaveError::NotRegularFile
         : opened.error == FileWriteError::ReadOnly     ? SaveError::ReadOnly
                                                        : SaveError::CannotCreate,
         opened.reason);
    result.fileError = opened.error;
    result.system = opened.system;
    return result;
  }
  if (!Encode(file, area, format, QualityByte(quality), result)) {
    result.fileError = file.result().error;
    result.system = file.result().system;
    return result;
  }
  if (const WriteResult committed = file.Commit(); !committed.ok) {
    Fail(result,
         committed.error == FileWriteError::NotRegularFile ? SaveError::NotRegularFile
                                                           : SaveError::WriteFailed,
         committed.reason);
    result.fileError = committed.error;
    result.system = committed.system;
  }
  return result;
}

}  // namespace morvi
