#pragma once
// Pixel memory for the board and for decoded pictures. Boards reach 126 MiB at 8K; backed by
// transparent huge pages, the first touch costs about 60 faults instead of about 32 000.

#include <QImage>
#include <cstdint>

namespace morvi {

// A Format_RGB32 image of `width` x `height`, contents unset; null when memory is short.
QImage NewRgb32Image(std::int32_t width, std::int32_t height);

}  // namespace morvi
