#pragma once
// A 64-bit hash of a block of bytes, for telling host copies apart cheaply
// (the layer maps on the device are known by the hash of what was written).

#include <cstddef>
#include <cstdint>

namespace zarnet {

// Of any length, a multiple of 8 or not; the length itself is hashed too.
uint64_t hashBytes(const void* data, std::size_t bytes);

}  // namespace zarnet
