#include "gpu/simulate.h"

#include <cmath>

#include "gpu/continue_simulation.h"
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

bool simulate(SolverContext& ctx, int32_t count, float dt, const SimSettings& settings, const float* path1,
              const float* path2, int32_t pathLen) {
    if (!ctx.ready || !ctx.buffersReady) return false;
    const EmitterPaths paths{path1, path2, pathLen};
    const SimStateKey key = simStateKey(settings, dt, ctx.gridN, ctx.history.maps);
    const int32_t first = prepareRun(ctx, key, settings, paths, count);
    SimSettings s = settings;
    // A wide counter: count may be the largest int32.
    for (int64_t frame = first; frame <= count; ++frame) {
        const int32_t i = int32_t(frame);
        const EmitterStep emitters = emittersAt(settings, paths, i);
        placeEmitters(s, emitters);
        // From the frame index, not a running sum, so every frame lands on its own time.
        step(ctx, dt, float(i) * dt, s);
        noteStep(ctx, i, emitters);
    }
    return finishRun(ctx, count);
}

}  // namespace zarnet
