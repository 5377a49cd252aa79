#pragma once
// Pixel memory for the board and for decoded pictures. Boards reach 126 MiB at 8K; backed by
// transparent huge pages, the first touch costs about 60 faults instead of about 32 000.

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace morvi {

// A Format_RGB32 image of `width` x `height`, contents unset; null when memory is short.
QImage NewRgb32Image(std::int32_t width, std::int32_t height);

// Memory for a whole file's bytes, in huge pages when it is large (a 12 MB photo read into it
// takes 6 page faults instead of 3000); null when memory is short.
struct FreeMemory {
  void operator()(unsigned char* p) const { std::free(p); }
};
using FileBytes = std::unique_ptr<unsigned char[], FreeMemory>;
FileBytes NewFileBytes(std::size_t size);

}  // namespace morvi
