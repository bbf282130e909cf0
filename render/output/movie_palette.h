#pragma once
// A GIF frame holds at most 256 colours: each frame gets its own palette
// by median cut, so a smoke gradient keeps its steps small.

#include <array>
#include <cstdint>
#include <vector>

namespace zarnet {

struct PalettedImage {
    std::array<uint32_t, 256> palette{};  // 0xAARRGGBB, all opaque
    std::vector<uint8_t> indices;         // one per pixel, row after row
};

// rgb: packed 8-bit RGB, one triple per pixel.
PalettedImage palettize(const std::vector<uint8_t>& rgb);

}  // namespace zarnet
