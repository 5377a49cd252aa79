#pragma once
// The board's pixels as a QImage, until the board holds an Rgb32Image.

#include <QImage>
#include <cstdint>

namespace morvi {

// A Format_RGB32 image of `width` x `height`, contents unset; null when memory is short.
QImage NewRgb32Image(std::int32_t width, std::int32_t height);

}  // namespace morvi
