#pragma once
// One simulation step: the fixed list of passes, enqueued without waiting.

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>

#include "gpu/kernel_args.h"
#include "gpu/sim_settings.h"
#include "gpu/solver_context.h"

namespace zarnet {

// The scalars a step derives from the settings before it binds any kernel.
struct StepValues {
    float dissipation = 0.0f;     // tail factor x settings dissipation
    float velDissipation = 0.0f;  // 5 x velocityDissipation, halved in the life window
    float vort_strength = 0.0f;   // vorticity, boosted by fast launches
    int32_t hasCollider = 0;
    int32_t oneWayMode = 0;          // source layer and collider together
    int32_t projectionCollider = 0;  // the collider as projection sees it
    int32_t hasEdgeMap = 0;
    int32_t enablePoint2 = 0;
    float gradientPeriod = 0.0f;
    int32_t dyeN = 0;  // fine dye edge for the settings' quality (fineGridEdge)
    float wallDt = 0.0f;
};

// A source layer with a collider: the collider only steers advection and
// shading, projection runs as if open.
int32_t oneWayMode(const SimSettings& settings);

// zarnet_advect_dye works on eight horizontally adjacent fine cells per
// work-item: its dispatch width over a fine grid of edge dyeN.
inline constexpr std::size_t FINE_ADVECTION_CELLS_PER_WORK_ITEM = 8;
inline constexpr std::size_t fineAdvectionColumns(int32_t dyeN) {
    return roundUpToGroup((std::size_t(dyeN) + FINE_ADVECTION_CELLS_PER_WORK_ITEM - 1) /
                          FINE_ADVECTION_CELLS_PER_WORK_ITEM);
}

StepValues deriveStepValues(const SimSettings& settings, float dt, float time, int32_t gridN);

// Enqueues one step; CL_SUCCESS, or the first failing status (the rest of
// the step is still enqueued and its results are not to be used).
cl_int step(SolverContext& ctx, float dt, float time, const SimSettings& settings);

}  // namespace zarnet
