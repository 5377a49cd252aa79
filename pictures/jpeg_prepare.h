#pragma once
// What every decode of a JPEG shares, for a decoder outside this library that must refuse
// what DecodeJpeg refuses and decode at the scale it takes (the streamed placement).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pictures/jpeg_structure.h"
#include "pictures/picture.h"
#include "pictures/picture_jpeg.h"

namespace morvi {

// The checks every decode of a JPEG starts with: its size, the decode budget, a file cut
// short. A failure, or nullopt and the bytes to decode (`data` and `size` then point into
// `withEoi` when the file lacked only its EOI marker).
std::optional<PictureLoadResult> PrepareJpeg(const std::uint8_t*& data, std::size_t& size,
                                             const JpegMarkers& markers,
                                             const JpegStructure& structure,
                                             std::vector<std::uint8_t>& withEoi);

// The size DecodeJpeg decodes a width x height file (as stored) at for a board, and the
// DCT scale that gives it (1/denom: 1, 2, 4 or 8).
struct JpegScale {
  JpegSize decoded;
  int denom = 1;
};
JpegScale JpegDecodeScale(std::int32_t width, std::int32_t height, int orientation,
                          std::int32_t boardWidth, std::int32_t boardHeight, bool keepRatio);

}  // namespace morvi
