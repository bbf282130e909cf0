/*
 * Copies a frame's bytes as they are on a little-endian machine and reverses each channel's bytes
 * on a big-endian one, so the output is little-endian either way.
 */
#include <bit>
#include <utility>

#include "render/output/frame_encode.h"

namespace zarnet {

std::vector<uint8_t> encodeRaw(const FrameImage& frame) {
    std::vector<uint8_t> out = frame.bytes;
    if constexpr (std::endian::native == std::endian::big) {
        const std::size_t channelBytes = static_cast<std::size_t>(frame.depth / 8);
        for (std::size_t at = 0; channelBytes > 1 && at + channelBytes <= out.size(); at += channelBytes)
            for (std::size_t i = 0; i < channelBytes / 2; ++i) std::swap(out[at + i], out[at + channelBytes - 1 - i]);
    }
    return out;
}

}  // namespace zarnet
