#pragma once
// Pixels as the effect's worlds hold them, without row padding: rows of
// width x bytes-per-pixel, channels alpha, red, green, blue, premultiplied,
// in the world's channel type (8-bit, 16-bit with full scale 32768, or
// float with full scale 1), in this machine's byte order.

#include <array>
#include <cstdint>
#include <vector>

namespace zarnet {

struct FrameImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 8;           // bits per channel: 8, 16 or 32
    std::vector<uint8_t> bytes;  // height x width x bytesPerPixel(depth)
};

// 8-bit straight RGBA, as read from an image file.
struct StraightImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
};

int32_t bytesPerPixel(int32_t depth);
FrameImage blankFrame(int32_t width, int32_t height, int32_t depth);

// Premultiplied alpha, red, green, blue as floats at full scale 1, converted
// as the host's worlds convert them.
std::array<float, 4> pixelAt(const FrameImage& image, int32_t x, int32_t y);
void setPixel(FrameImage& image, int32_t x, int32_t y, const std::array<float, 4>& argb);

}  // namespace zarnet
