#include "gpu/byte_hash.h"

#include <bit>
#include <cstring>

namespace zarnet {

namespace {

// The bijective finaliser of SplitMix64: every input bit reaches every output bit.
uint64_t mix(uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

uint64_t hashBytes(const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    uint64_t h = mix(bytes);
    std::size_t k = 0;
    for (; k + 8 <= bytes; k += 8) {
        uint64_t word;
        std::memcpy(&word, p + k, 8);
        h = std::rotl(h ^ mix(word), 27) * 0x9E3779B97F4A7C15ull;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p + k, bytes - k);
    return mix(h ^ mix(tail + 1));
}

}  // namespace zarnet
