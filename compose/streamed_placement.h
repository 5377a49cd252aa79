#pragma once
// A picture file placed on the board as it is decoded: a JPEG a band of rows at a time straight
// into the resampler, so that the decoded picture is never held whole.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "compose/board.h"
#include "pictures/picture.h"

namespace morvi {

// LoadPicture(file, decodeWidth, decodeHeight, keepRatio), then `board` resized to width x
// height unfilled and the picture placed on it as PlacePicture places it, in one step: a JPEG
// is then mostly decoded a band of rows at a time straight into the resampler, never held
// whole. The result keeps no pixels. `boardOutOfMemory` when the board could not be had; on
// any failure the board may be half painted.
PictureLoadResult LoadPictureOnto(const std::filesystem::path& file, std::int32_t decodeWidth,
                                  std::int32_t decodeHeight, bool keepRatio, std::int16_t drawPoint,
                                  Board& board, std::int32_t width, std::int32_t height,
                                  bool& boardOutOfMemory);

// DecodeJpeg(data, size, decodeWidth, decodeHeight, keepRatio) followed by PlacePicture on
// `board`, with the same pixels, but decoded a band of rows at a time straight into the
// resampler, so that the decoded picture is never held whole. For the usual case: not CMYK,
// not stored on its side (EXIF 1 to 4), a kernel whose rows fit the streaming ring.
// nullopt when the file is not such a case (nothing refused, the board untouched or half
// painted): the caller then takes DecodeJpeg. On success the picture has its full size and
// no pixels. `threads` as ResampleInto's.
std::optional<PictureLoadResult> PlaceJpegStreamed(const std::uint8_t* data, std::size_t size,
                                                   std::int32_t decodeWidth,
                                                   std::int32_t decodeHeight, bool keepRatio,
                                                   std::int16_t drawPoint, Board& board,
                                                   unsigned threads = 0);

}  // namespace morvi
