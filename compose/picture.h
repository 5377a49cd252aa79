#pragma once
// The picture holder: the dropped picture, possibly decoded at a reduced size.

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <string>

namespace morvi {

// Largest picture accepted, in pixels of the file (width x height).
constexpr std::int64_t kMaxPicturePixels = 200'000'000;

struct Picture {
  QImage image;             // decoded pixels; may be smaller than the file says
  std::int32_t Width = 0;   // the picture's full width in the file, px (after EXIF rotation)
  std::int32_t Height = 0;  // the picture's full height, px
};

enum class PictureError {
  None,
  NotFound,     // no such file
  Unreadable,   // cannot be opened or read (permissions, a folder, I/O error)
  Empty,        // zero bytes
  NotAPicture,  // neither BMP nor JPEG content
  Corrupt,      // a BMP or JPEG whose data is damaged or cut short
  TooLarge,     // more than kMaxPicturePixels, or a side beyond what can be decoded
  TooComplex,   // a JPEG beyond the decode budget: too many scans, coefficients or blocks
  OutOfMemory,
};

struct PictureLoadResult {
  bool ok = true;
  Picture picture;
  PictureError error = PictureError::None;
  std::string reason;   // technical detail (English), may be empty
  int systemError = 0;  // errno, when a system call failed
};

// The result of a load that failed, for the decoders.
PictureLoadResult PictureFailure(PictureError error, std::string reason);

// Loads a BMP or JPEG by its content (not its name). `boardWidth` x `boardHeight` lets a
// picture much larger than the board be decoded reduced; Width/Height stay the file's.
PictureLoadResult LoadPicture(const std::filesystem::path& file, std::int32_t boardWidth,
                              std::int32_t boardHeight);
// The same for a placement known in advance: with the ratio kept, the picture needs only
// the rectangle PlacementRect gives it, so a JPEG can often be decoded smaller still.
PictureLoadResult LoadPicture(const std::filesystem::path& file, std::int32_t boardWidth,
                              std::int32_t boardHeight, bool keepRatio);

class Board;
// LoadPicture(file, decodeWidth, decodeHeight, keepRatio), then `board` resized to width x
// height unfilled and the picture placed on it as PlacePicture places it, in one step: a JPEG
// is then mostly decoded a band of rows at a time straight into the resampler, never held
// whole. The result keeps no pixels. `boardOutOfMemory` when the board could not be had; on
// any failure the board may be half painted.
PictureLoadResult LoadPictureOnto(const std::filesystem::path& file, std::int32_t decodeWidth,
                                  std::int32_t decodeHeight, bool keepRatio, std::int16_t drawPoint,
                                  Board& board, std::int32_t width, std::int32_t height,
                                  bool& boardOutOfMemory);

}  // namespace morvi
