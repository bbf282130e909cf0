/*
 * Brings the device to the state after frame count, one loop pass per frame. prepareRun picks the
 * first frame still to be stepped; each pass then derives its settings and emitters from the frame
 * index, runs step and hands the result to noteStep. A failing status ends the loop and is passed
 * on to finishRun.
 */
#include "gpu/simulate.h"

#include <algorithm>

#include "gpu/cl_api.h"
#include "gpu/cl_status.h"
#include "gpu/continue_simulation.h"
#include "gpu/emitter_steps.h"
#include "gpu/grid_edges.h"
#include "gpu/step.h"

namespace zarnet {

cl_int simulate(SolverContext& ctx, SimHistory& history, int32_t count, float dt, const SimSettings& settings,
                const float* path1, const float* path2, int32_t pathLen, const AbortCheck& abort,
                const ControlTracks& tracks, StateStore* store) {
    if (!ctx.ready) return CL_INVALID_CONTEXT;
    // The fine pair must hold this quality's grid before any step writes it.
    if (const cl_int held = ctx.holdFineGrid(fineGridEdge(settings.quality, ctx.gridN));
        held != CL_SUCCESS)
        return held;
    const EmitterPaths paths{path1, path2, pathLen};
    // The key copies ctx.maps as they stand here, so the layer maps must be uploaded before this
    // call.
    const SimStateKey key = simStateKey(settingsAtStep(settings, tracks, 0), dt, ctx.gridN, ctx.maps);
    StoredRun stored;
    if (store) stored = {store, fineGridEdge(settings.quality, ctx.gridN), &settings, paths, tracks};
    ClStatus status;
    // With count 10, first 4 leaves 7 steps; first 11 leaves none, and the loop is skipped.
    const int32_t first = prepareRun(ctx, history, key, settings, paths, tracks, count, status, stored);
    // Wide counters: count may be the largest int32.
    const int64_t total = std::max<int64_t>(int64_t(count) - first + 1, 0);
    for (int64_t frame = first; status.ok() && frame <= count; ++frame) {
        if (abort) {
            if (!status.check(clApi().clFinish(ctx.queue))) break;
            if (abort(frame - first, total)) {
                // On the first pass this is first - 1, the state the run started from.
                keepStoppedRun(ctx, int32_t(frame - 1));
                return SIMULATION_ABORTED;
            }
        }
        const int32_t i = int32_t(frame);
        SimSettings s = settingsAtStep(settings, tracks, i);
        const EmitterStep emitters = emittersAt(s, paths, i);
        placeEmitters(s, emitters);
        // From the frame index, not a running sum, so every frame lands on its own time.
        if (!status.check(step(ctx, dt, float(i) * dt, s))) break;
        noteStep(ctx, history, i, emitters, s, stored);
    }
    const cl_int finished = finishRun(ctx, history, count, status, stored);
    // Comes after finishRun, so a failed run never reports done == total.
    if (abort && finished == CL_SUCCESS && total > 0) abort(total, total);
    return finished;
}

}  // namespace zarnet
