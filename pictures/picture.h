#pragma once
// The picture holder: the dropped picture, possibly decoded at a reduced size.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "pixels/rgb32_image.h"

namespace morvi {

// Largest picture accepted, in pixels of the file (width x height).
constexpr std::int64_t kMaxPicturePixels = 200'000'000;

struct Picture {
  Rgb32Image image;         // decoded pixels; may be smaller than the file says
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

// A BMP's bytes, read at any offset as its decoder walks the file, so that a large one is
// never held whole.
class BmpSource {
 public:
  virtual ~BmpSource() = default;
  virtual std::int64_t Size() const = 0;
  // False when the bytes are not all there or cannot be read.
  virtual bool ReadAt(std::int64_t offset, std::uint8_t* out, std::int64_t count) = 0;
};

// What LoadPicture does with a file up to the decoder: the checks of the file (missing, a
// folder, not a regular file, empty), then by its first bytes `bmp` with the open file, or
// `jpeg` with the whole file's bytes, or NotAPicture.
PictureLoadResult ReadPictureFile(
    const std::filesystem::path& file, const std::function<PictureLoadResult(BmpSource&)>& bmp,
    const std::function<PictureLoadResult(const std::uint8_t*, std::size_t)>& jpeg);

}  // namespace morvi
