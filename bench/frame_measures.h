#pragma once
// What a viewer sees of the smoke, measured on the effect's frames: holes in
// dense smoke, where the smoke is, how much of it there is.

#include <cstdint>
#include <vector>

#include "render/output/frame_image.h"

namespace zarnet {

// Alpha the smoke must exceed round a hole, and stay below inside it.
inline constexpr float HOLE_RING_ALPHA = 0.75f;
inline constexpr float HOLE_ALPHA = 0.15f;

// A transparent hole: alpha below HOLE_ALPHA inside a ring of alpha above
// HOLE_RING_ALPHA, that is, a 4-connected region of alpha at most
// HOLE_RING_ALPHA that holds a pixel below HOLE_ALPHA and nowhere reaches the
// frame's edge. Its place and size are those of the region's bounding box.
struct Hole {
    int32_t x = 0, y = 0;  // centre of the box, in pixels
    int32_t size = 0;      // the box's longer side, in pixels
};
std::vector<Hole> transparentHoles(const FrameImage& frame);

// A rectangle of pixels, x0 <= x < x1, y0 <= y < y1 (clipped to the frame).
struct PixelRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Summed alpha: the amount of smoke a frame shows, in pixels of full alpha.
double alphaSum(const FrameImage& frame);
double alphaSumIn(const FrameImage& frame, const PixelRect& rect);

}  // namespace zarnet
