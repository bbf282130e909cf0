#include "render/output/gif_timing.h"

namespace zarnet {
namespace {

constexpr int64_t MIN_DELAY = GIF_TICKS_PER_SECOND / GIF_MAX_FPS;

// a / b rounded to the nearest, halves up (a >= 0, b > 0).
int64_t roundedQuotient(int64_t a, int64_t b) { return (2 * a + b) / (2 * b); }

}  // namespace

std::optional<int64_t> gifFrameStart(int64_t frame, FrameRate fps) {
    const int64_t num = fps.num, den = fps.den;
    if (num <= GIF_MAX_FPS * den) return roundedQuotient(frame * GIF_TICKS_PER_SECOND * den, num);
    // The first 2 cs step at or after the frame's start; the frame is kept
    // when it is the one showing at that step.
    const int64_t step = (frame * GIF_MAX_FPS * den + num - 1) / num;
    if (step * num / (GIF_MAX_FPS * den) != frame) return std::nullopt;
    return step * MIN_DELAY;
}

int64_t gifLength(int64_t frames, FrameRate fps) {
    return roundedQuotient(frames * GIF_TICKS_PER_SECOND * fps.den, fps.num);
}

}  // namespace zarnet
