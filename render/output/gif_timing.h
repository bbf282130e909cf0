#pragma once
// When each frame of a movie shows in its GIF. GIF delays are whole
// hundredths of a second (centiseconds): a frame starts at its own time
// rounded to one, so the running time never drifts from the scene's. GIF
// players show a delay under 2 cs as 10 cs: above 50 fps the GIF keeps the
// frame showing at each 2 cs step and drops the others, evenly.

#include <cstdint>
#include <optional>

#include "render/cli/render_settings.h"

namespace zarnet {

inline constexpr int32_t GIF_MAX_FPS = 50;
inline constexpr int64_t GIF_TICKS_PER_SECOND = 100;

// The start, in centiseconds, of the movie's frame `frame` (counted from 0)
// in the GIF; none when the GIF drops it.
std::optional<int64_t> gifFrameStart(int64_t frame, FrameRate fps);

// A movie of `frames` frames: its length in the GIF, in centiseconds (its
// true length rounded).
int64_t gifLength(int64_t frames, FrameRate fps);

}  // namespace zarnet
