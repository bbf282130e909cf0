#pragma once
// Simulate-from-zero: clear, step every frame 0..count along the emitter
// paths, wait once; or, with an abort check, wait after each step and ask it
// before the next.

#include <cstdint>
#include <functional>

#include "gpu/solver_context.h"
#include "pipeline/sim_settings.h"

namespace zarnet {

// Per-frame displacement in grid-normalised units times this gives cells per step.
inline constexpr float PATH_VELOCITY_SCALE = 384.0f;
// Smaller displacements count as standing still.
inline constexpr float PATH_MOVE_EPSILON = 0.0005f;

// Moves one emitter to frame `frame` of its path (x, y pairs per frame) and
// gives it the velocity of its move since the frame before, in cells per
// step. Past the path's end, or with no path, the position keeps its value
// and the velocity is 0.
void followPath(const float* path, int32_t pathLen, int32_t frame, float& x, float& y, float& vx, float& vy);

// Asked between steps whether to stop the frame (the user cancelled it);
// empty: the frame always runs to its end.
using AbortCheck = std::function<bool()>;

enum class SimulateResult {
    done,
    failed,   // the context is not ready: nothing done
    aborted,  // stopped before a step: the buffers hold a partial run
};

// With an abort check the device finishes each step before the check is
// asked, so a request is seen within one step, not after the whole run.
SimulateResult simulate(SolverContext& ctx, int32_t count, float dt, const SimSettings& settings,
                        const float* path1, const float* path2, int32_t pathLen, const AbortCheck& abort = {});

}  // namespace zarnet
