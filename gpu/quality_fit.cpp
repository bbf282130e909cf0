#include "gpu/quality_fit.h"

#include "gpu/step.h"

namespace zarnet {

namespace {

constexpr int32_t STANDARD = 1;
constexpr int32_t EXTREME = 4;

int32_t fineEdgeAt(const SolverContext& ctx, const SimSettings& settings, int32_t quality) {
    SimSettings s = settings;
    s.quality = quality;
    return deriveStepValues(s, 0.0f, 0.0f, ctx.gridN).dyeN;
}

}  // namespace

bool isMemoryShortage(cl_int status) {
    return status == CL_MEM_OBJECT_ALLOCATION_FAILURE || status == CL_OUT_OF_RESOURCES ||
           status == CL_OUT_OF_HOST_MEMORY;
}

cl_int fitQuality(SolverContext& ctx, SimSettings& settings) {
    int32_t quality = settings.quality;
    for (;;) {
        const int32_t edge = fineEdgeAt(ctx, settings, quality);
        const bool refused = ctx.refusedFineEdge > 0 && edge >= ctx.refusedFineEdge;
        const cl_int held = refused ? CL_MEM_OBJECT_ALLOCATION_FAILURE : ctx.holdFineGrid(edge);
        if (held == CL_SUCCESS) {
            settings.quality = quality;
            return CL_SUCCESS;
        }
        // Only a pair that could not be made or first used says the device
        // has no room: with the old pair still there the wait for queued work
        // failed, which a later frame may not meet again.
        const bool noRoom = isMemoryShortage(held) && (refused || ctx.fineEdge == 0);
        // Standard is asked again each frame: without it there is no frame at all.
        if (noRoom && !refused && quality > STANDARD && quality <= EXTREME) ctx.refusedFineEdge = edge;
        // Values outside 1..4 already use Standard's edge.
        if (!noRoom || quality <= STANDARD || quality > EXTREME) return held;
        --quality;
    }
}

}  // namespace zarnet
