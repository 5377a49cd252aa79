#include "compose/board_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

namespace morvi {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

void FreePixels(void* pixels) { std::free(pixels); }

// The first touch of fresh pages costs far more than writing them again: 20 to 400 ms for an
// 8K board here, most of it finding and clearing huge pages. They are brought in on a thread of
// their own while the caller starts decoding or placing, which writes from the top. Populating
// keeps whatever has been written, and on memory already given back it does nothing harmful,
// so the thread need not be waited for.
void PopulateInBackground(void* pixels, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  try {
    // A huge page at a time: the call holds the process's memory map for reading, so one call
    // for the whole board would keep every other thread from mapping memory until it ends.
    std::thread([pixels, bytes] {
      auto* p = static_cast<char*>(pixels);
      for (std::size_t at = 0; at < bytes; at += kHugePage)
        if (madvise(p + at, std::min(kHugePage, bytes - at), MADV_POPULATE_WRITE) != 0) break;
    }).detach();
  } catch (const std::system_error&) {
    // no thread to spare: the pages come in as they are written
  }
#else
  (void)pixels;
  (void)bytes;
#endif
}

}  // namespace

QImage NewRgb32Image(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) return {};
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  const std::size_t bytes = stride * static_cast<std::size_t>(height);
  if (bytes < 2 * kHugePage) return QImage(width, height, QImage::Format_RGB32);
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* pixels = std::aligned_alloc(kHugePage, rounded);
  if (!pixels) return {};
  madvise(pixels, rounded, MADV_HUGEPAGE);  // a hint: without it the pages are just smaller
  PopulateInBackground(pixels, rounded);
  QImage image(static_cast<uchar*>(pixels), width, height, static_cast<qsizetype>(stride),
               QImage::Format_RGB32, FreePixels, pixels);
  if (image.isNull()) std::free(pixels);
  return image;
}

FileBytes NewFileBytes(std::size_t size) {
  if (size < 2 * kHugePage)
    return FileBytes(static_cast<unsigned char*>(std::malloc(size ? size : 1)));
  const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
  void* bytes = std::aligned_alloc(kHugePage, rounded);
  if (bytes) madvise(bytes, rounded, MADV_HUGEPAGE);
  return FileBytes(static_cast<unsigned char*>(bytes));
}

ZeroedMemory::ZeroedMemory(std::size_t bytes) {
  if (bytes == 0) return;
  // Fresh anonymous pages are zero; a huge page more leaves room to start on a huge page.
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* mapped = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return;
  mapped_ = mapped;
  mappedBytes_ = rounded + kHugePage;
  const auto at = reinterpret_cast<std::uintptr_t>(mapped);
  data_ = reinterpret_cast<void*>((at + kHugePage - 1) / kHugePage * kHugePage);
  // Not brought in ahead as a board is: the decoders that write it first run side by side,
  // and the pages of a decode let go early would be brought in for nothing.
  madvise(data_, rounded, MADV_HUGEPAGE);
}

ZeroedMemory::~ZeroedMemory() {
  if (mapped_) munmap(mapped_, mappedBytes_);
}

ZeroedMemory::ZeroedMemory(ZeroedMemory&& other) noexcept
    : mapped_(std::exchange(other.mapped_, nullptr)),
      mappedBytes_(std::exchange(other.mappedBytes_, 0)),
      data_(std::exchange(other.data_, nullptr)) {}

ZeroedMemory& ZeroedMemory::operator=(ZeroedMemory&& other) noexcept {
  if (this != &other) {
    if (mapped_) munmap(mapped_, mappedBytes_);
    mapped_ = std::exchange(other.mapped_, nullptr);
    mappedBytes_ = std::exchange(other.mappedBytes_, 0);
    data_ = std::exchange(other.data_, nullptr);
  }
  return *this;
}

}  // namespace morvi
