#include "render/output/gif_timing.h"

namespace zarnet {
namespace {

constexpr int64_t MIN_DELAY = GIF_TICKS_PER_SECOND / GIF_MAX_FPS;

// a / b rounded to the nearest, halves up (a >= 0, b > 0).
int64_t roundedQuotient(int64_t a, int64_t b) { return (2 * a + b) / (2 * b); }

}  // namespace

std::optional<int64_t> gifFrameStart(int64_t frame, int32_t fps) {
    if (fps <= GIF_MAX_FPS) return roundedQuotient(frame * GIF_TICKS_PER_SECOND, fps);
    // The first 2 cs step at or after the frame's start; the frame is kept
    // when it is the one showing at that step.
    const int64_t step = (frame * GIF_MAX_FPS + fps - 1) / fps;
    if (step * fps / GIF_MAX_FPS != frame) return std::nullopt;
    return step * MIN_DELAY;
}

int64_t gifLength(int64_t frames, int32_t fps) { return roundedQuotient(frames * GIF_TICKS_PER_SECOND, fps); }

}  // namespace zarnet
