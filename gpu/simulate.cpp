#include "gpu/simulate.h"

#include <cmath>

#include "gpu/cl_api.h"
#include "gpu/step.h"

namespace zarnet {

void followPath(const float* path, int32_t pathLen, int32_t frame, float& x, float& y, float& vx, float& vy) {
    vx = 0.0f;
    vy = 0.0f;
    if (!path || frame < 0 || frame >= pathLen) return;
    const float* p = path + 2 * frame;
    x = p[0];
    y = p[1];
    if (frame == 0) return;
    const float dx = p[0] - p[-2];
    const float dy = p[1] - p[-1];
    if (std::sqrt(dx * dx + dy * dy) > PATH_MOVE_EPSILON) {
        vx = dx * PATH_VELOCITY_SCALE;
        vy = dy * PATH_VELOCITY_SCALE;
    }
}

SimulateResult simulate(SolverContext& ctx, int32_t count, float dt, const SimSettings& settings,
                        const float* path1, const float* path2, int32_t pathLen, const AbortCheck& abort) {
    if (!ctx.ready || !ctx.buffersReady) return SimulateResult::failed;
    ctx.clearBuffers();
    SimSettings s = settings;
    // A wide counter: count may be the largest int32.
    for (int64_t frame = 0; frame <= count; ++frame) {
        if (abort) {
            clApi().clFinish(ctx.queue);
            if (abort()) return SimulateResult::aborted;
        }
        const int32_t i = int32_t(frame);
        // From the frame index, not a running sum, so every frame lands on its own time.
        const float time = float(i) * dt;
        followPath(path1, pathLen, i, s.srcX, s.srcY, s.forceDirX, s.forceDirY);
        if (s.enablePoint2) followPath(path2, pathLen, i, s.srcX2, s.srcY2, s.forceDir2X, s.forceDir2Y);
        step(ctx, dt, time, s);
    }
    clApi().clFinish(ctx.queue);
    return SimulateResult::done;
}

}  // namespace zarnet
