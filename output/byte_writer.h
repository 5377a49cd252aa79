#pragma once
// Where an encoder's bytes go.

#include <cstddef>
#include <functional>

namespace morvi {

// Receives a file's bytes in order; false stops the encoding.
using ByteWriter = std::function<bool(const unsigned char* bytes, std::size_t size)>;

}  // namespace morvi
