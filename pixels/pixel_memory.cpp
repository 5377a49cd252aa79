#include "pixels/pixel_memory.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

namespace morvi {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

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

// Memory on huge-page bounds (huge pages where the system has them), for std::free.
void* HugeAligned(std::size_t bytes) {
#if defined(_WIN32)
  // No aligned_alloc in the Windows C runtime, and no transparent huge pages to align for.
  return std::malloc(bytes);
#else
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* memory = std::aligned_alloc(kHugePage, rounded);
  if (memory) madvise(memory, rounded, MADV_HUGEPAGE);  // a hint: without it pages are smaller
  return memory;
#endif
}

// Fresh pages from the system, which are zero; nullptr when there are none.
void* MapZeroed(std::size_t bytes) {
#if defined(_WIN32)
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return mapped == MAP_FAILED ? nullptr : mapped;
#endif
}

void Unmap(void* mapped, std::size_t bytes) {
  if (!mapped) return;
#if defined(_WIN32)
  (void)bytes;
  VirtualFree(mapped, 0, MEM_RELEASE);
#else
  munmap(mapped, bytes);
#endif
}

}  // namespace

void* NewPixelMemory(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  if (bytes < 2 * kHugePage) return std::malloc(bytes);
  void* pixels = HugeAligned(bytes);
  if (pixels) PopulateInBackground(pixels, (bytes + kHugePage - 1) / kHugePage * kHugePage);
  return pixels;
}

void FreePixelMemory(void* pixels) { std::free(pixels); }

FileBytes NewFileBytes(std::size_t size) {
  if (size < 2 * kHugePage)
    return FileBytes(static_cast<unsigned char*>(std::malloc(size ? size : 1)));
  return FileBytes(static_cast<unsigned char*>(HugeAligned(size)));
}

ZeroedMemory::ZeroedMemory(std::size_t bytes) {
  if (bytes == 0) return;
  // Fresh anonymous pages are zero; a huge page more leaves room to start on a huge page.
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* mapped = MapZeroed(rounded + kHugePage);
  if (!mapped) return;
  mapped_ = mapped;
  mappedBytes_ = rounded + kHugePage;
  const auto at = reinterpret_cast<std::uintptr_t>(mapped);
  data_ = reinterpret_cast<void*>((at + kHugePage - 1) / kHugePage * kHugePage);
  // Not brought in ahead as a board is: the decoders that write it first run side by side,
  // and the pages of a decode let go early would be brought in for nothing.
#if !defined(_WIN32)
  madvise(data_, rounded, MADV_HUGEPAGE);
#endif
}

ZeroedMemory::~ZeroedMemory() { Unmap(mapped_, mappedBytes_); }

ZeroedMemory::ZeroedMemory(ZeroedMemory&& other) noexcept
    : mapped_(std::exchange(other.mapped_, nullptr)),
      mappedBytes_(std::exchange(other.mappedBytes_, 0)),
      data_(std::exchange(other.data_, nullptr)) {}

ZeroedMemory& ZeroedMemory::operator=(ZeroedMemory&& other) noexcept {
  if (this != &other) {
    Unmap(mapped_, mappedBytes_);
    mapped_ = std::exchange(other.mapped_, nullptr);
    mappedBytes_ = std::exchange(other.mappedBytes_, 0);
    data_ = std::exchange(other.data_, nullptr);
  }
  return *this;
}

}  // namespace morvi
