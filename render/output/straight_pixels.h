#pragma once
// Rows of a frame (premultiplied ARGB in the world's channel type) as the
// encoders store them, a row at a time into the caller's buffer: 8-bit
// frames through tables made once, deeper ones with the same float maths.
//
// Straight: the channels read as pixelAt reads them, alpha clipped to 0..1,
// the colour divided by the unclipped alpha (so over-range float pixels keep
// their hue until the clip) and clipped, all zero where alpha is 0; then
// rounded half away from zero to the store's scale.

#include <array>
#include <cstdint>

#include "render/output/frame_image.h"

namespace zarnet {

// The start of row y of the frame.
const uint8_t* frameRow(const FrameImage& frame, int32_t y);

// Straight RGBA, 8-bit, from an 8-bit frame's row (PNG of 8-bit frames).
void straightRow8(const uint8_t* row, int32_t width, uint8_t* rgba);
// Straight RGBA, 16-bit big-endian, from a 16- or 32-bit frame's row (their PNG).
void straightRowPng16(const uint8_t* row, int32_t width, int32_t depth, uint8_t* rgba);
// Straight red, green, blue and alpha, 16-bit in this machine's order, each
// channel into its own plane (ProRes: the scaler converts planar input to
// the codec's planes several times faster than packed RGBA, to the same values).
struct Planes16 {
    uint16_t* red;
    uint16_t* green;
    uint16_t* blue;
    uint16_t* alpha;
};
void straightPlanes16(const uint8_t* row, int32_t width, int32_t depth, const Planes16& out);

// Premultiplied colour over an opaque background, 8-bit RGB (H.264, GIF);
// the background's tables are made once per movie.
class OverBackground {
public:
    explicit OverBackground(const std::array<uint8_t, 3>& background);
    void row(const uint8_t* row, int32_t width, int32_t depth, uint8_t* rgb) const;

private:
    std::array<uint8_t, 3> background_;
    std::array<std::array<uint8_t, 256 * 256>, 3> table8_{};  // per channel: [alpha * 256 + colour] of 8-bit frames
};

}  // namespace zarnet
