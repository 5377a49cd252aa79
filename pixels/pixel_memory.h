#pragma once
// Memory for pixels and for files' bytes. Boards reach 126 MiB at 8K; backed by transparent
// huge pages, the first touch costs about 60 faults instead of about 32 000.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace morvi {

// `bytes` of memory for pixels, contents unset, freed by FreePixelMemory; nullptr when memory
// is short. Large blocks are brought in on a thread of their own while the caller writes.
void* NewPixelMemory(std::size_t bytes);
void FreePixelMemory(void* pixels);

// Memory for a whole file's bytes, in huge pages when it is large (a 12 MB photo read into it
// takes 6 page faults instead of 3000); null when memory is short.
struct FreeMemory {
  void operator()(unsigned char* p) const { std::free(p); }
};
using FileBytes = std::unique_ptr<unsigned char[], FreeMemory>;
FileBytes NewFileBytes(std::size_t size);

// Zeroed memory, in huge pages; empty when memory is short.
class ZeroedMemory {
 public:
  ZeroedMemory() = default;
  explicit ZeroedMemory(std::size_t bytes);
  ~ZeroedMemory();
  ZeroedMemory(ZeroedMemory&& other) noexcept;
  ZeroedMemory& operator=(ZeroedMemory&& other) noexcept;
  void* Data() const { return data_; }

 private:
  void* mapped_ = nullptr;
  std::size_t mappedBytes_ = 0;
  void* data_ = nullptr;
};

}  // namespace morvi
