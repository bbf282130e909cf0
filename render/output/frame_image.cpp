/*
 * Allocates frames and reads or writes single pixels, leaving channel conversion to the standin
 * world functions so that every depth goes through one path.
 */
#include "render/output/frame_image.h"

#include "standin/world.h"

namespace zarnet {
namespace {

standin::Depth depthOf(const FrameImage& image) { return static_cast<standin::Depth>(image.depth); }

// Widens to size_t before multiplying, so a large frame cannot overflow int32_t. Nothing checks
// bounds: x and y must lie inside the image. In an 8-bit frame 10 wide, pixel (3, 2) starts at (2
// * 10 + 3) * 4 = 92.
std::size_t offsetOf(const FrameImage& image, int32_t x, int32_t y) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) *
           static_cast<std::size_t>(bytesPerPixel(image.depth));
}

}  // namespace

int32_t bytesPerPixel(int32_t depth) { return standin::bytesPerPixel(static_cast<standin::Depth>(depth)); }

FrameImage blankFrame(int32_t width, int32_t height, int32_t depth) {
    FrameImage image{width, height, depth, {}};
    // Zero bytes read as transparent black at each depth, float included.
    image.bytes.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                           static_cast<std::size_t>(bytesPerPixel(depth)),
                       0);
    return image;
}

std::array<float, 4> pixelAt(const FrameImage& image, int32_t x, int32_t y) {
    const standin::Argb p = standin::readPixel(image.bytes.data() + offsetOf(image, x, y), depthOf(image));
    return {p.alpha, p.red, p.green, p.blue};
}

void setPixel(FrameImage& image, int32_t x, int32_t y, const std::array<float, 4>& argb) {
    standin::writePixel(image.bytes.data() + offsetOf(image, x, y), depthOf(image),
                        standin::Argb{argb[0], argb[1], argb[2], argb[3]});
}

}  // namespace zarnet
