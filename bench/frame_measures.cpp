/*
 * Measures smoke on finished frames from the alpha that pixelAt returns at index 0. Hole detection
 * copies alpha into a flat row-by-row array, then flood-fills it region by region; the sums read
 * the frame directly, and the whole-frame sum is the rectangle sum over the full frame.
 */
#include "bench/frame_measures.h"

#include <algorithm>
#include <cstddef>

namespace zarnet {

std::vector<Hole> transparentHoles(const FrameImage& frame) {
    const int32_t w = frame.width, h = frame.height;
    std::vector<float> alpha(std::size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) alpha[std::size_t(y) * w + x] = pixelAt(frame, x, y)[0];

    std::vector<Hole> holes;
    std::vector<uint8_t> seen(alpha.size(), 0);
    std::vector<std::size_t> stack;
    // Every pixel can seed a fill, but seen spans all seeds, so a region is walked once and
    // reported at most once.
    for (std::size_t start = 0; start < alpha.size(); ++start) {
        if (seen[start] || alpha[start] > HOLE_RING_ALPHA) continue;
        // One region of alpha at most the ring's, by a flood fill.
        bool reachesEdge = false, clear = false;
        int32_t bx0 = w, by0 = h, bx1 = -1, by1 = -1;
        seen[start] = 1;
        stack.assign(1, start);
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            const int32_t x = int32_t(i % std::size_t(w)), y = int32_t(i / std::size_t(w));
            // The fill goes on after touching the edge: stopping would leave the region's
            // remaining pixels unseen, to seed a false hole later.
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) reachesEdge = true;
            clear = clear || alpha[i] < HOLE_ALPHA;
            bx0 = std::min(bx0, x), by0 = std::min(by0, y);
            bx1 = std::max(bx1, x), by1 = std::max(by1, y);
            const auto visit = [&](int32_t nx, int32_t ny) {
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) return;
                const std::size_t n = std::size_t(ny) * w + nx;
                if (seen[n] || alpha[n] > HOLE_RING_ALPHA) return;
                // Marked when pushed, not when popped, so a pixel with several neighbours in the
                // region enters the stack once.
                seen[n] = 1;
                stack.push_back(n);
            };
            visit(x - 1, y), visit(x + 1, y), visit(x, y - 1), visit(x, y + 1);
        }
        if (reachesEdge || !clear) continue;
        // Box bounds are inclusive, hence the + 1: columns 10 to 13 in one row give size 4 and
        // centre x 11, rounded down.
        holes.push_back({(bx0 + bx1) / 2, (by0 + by1) / 2, std::max(bx1 - bx0, by1 - by0) + 1});
    }
    return holes;
}

double alphaSumIn(const FrameImage& frame, const PixelRect& rect) {
    double sum = 0;
    // Clipping keeps pixelAt inside the frame; a rectangle wholly outside sums to 0.
    for (int32_t y = std::max(rect.y0, 0); y < std::min(rect.y1, frame.height); ++y)
        for (int32_t x = std::max(rect.x0, 0); x < std::min(rect.x1, frame.width); ++x) sum += pixelAt(frame, x, y)[0];
    return sum;
}

double alphaSum(const FrameImage& frame) { return alphaSumIn(frame, {0, 0, frame.width, frame.height}); }

}  // namespace zarnet
