/*
 * Stores frames as tightly packed rows of four-channel pixels and converts single pixels to and
 * from float ARGB. Depth has to be 8, 16 or 32, and coordinates have to lie inside the image, as
 * nothing here checks them.
 */
#include "render/frame_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zarnet {
namespace {

std::size_t offsetOf(const FrameImage& image, int32_t x, int32_t y) {
    // Each factor is widened first, so large frames do not overflow 32-bit arithmetic.
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) *
           static_cast<std::size_t>(bytesPerPixel(image.depth));
}

}  // namespace

int32_t bytesPerPixel(int32_t depth) { return depth == 32 ? 16 : depth == 16 ? 8 : 4; }

FrameImage blankFrame(int32_t width, int32_t height, int32_t depth) {
    FrameImage image{width, height, depth, {}};
    // Zero bytes mean transparent black at all three depths.
    image.bytes.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                           static_cast<std::size_t>(bytesPerPixel(depth)),
                       0);
    return image;
}

std::array<float, 4> pixelAt(const FrameImage& image, int32_t x, int32_t y) {
    const uint8_t* p = image.bytes.data() + offsetOf(image, x, y);
    std::array<float, 4> out{};
    for (int c = 0; c < 4; ++c) {
        if (image.depth == 8) {
            out[c] = p[c] / 255.0f;
        } else if (image.depth == 16) {
            uint16_t v;
            // Copied with memcpy because a byte buffer may not be read through a uint16_t pointer.
            std::memcpy(&v, p + 2 * c, 2);
            out[c] = v / FULL_SCALE_16;
        } else {
            std::memcpy(&out[c], p + 4 * c, 4);
        }
    }
    return out;
}

void setPixel(FrameImage& image, int32_t x, int32_t y, const std::array<float, 4>& argb) {
    uint8_t* p = image.bytes.data() + offsetOf(image, x, y);
    for (int c = 0; c < 4; ++c) {
        const float v = argb[c];
        if (image.depth == 8) {
            // Clamped before rounding so the value fits a byte: 0.5 becomes 127.5 and is stored as
            // 128.
            p[c] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
        } else if (image.depth == 16) {
            const auto q = static_cast<uint16_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * FULL_SCALE_16));
            std::memcpy(p + 2 * c, &q, 2);
        } else {
            // Floats are stored unclamped, so values above 1 survive.
            std::memcpy(p + 4 * c, &v, 4);
        }
    }
}

}  // namespace zarnet
