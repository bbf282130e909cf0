#include "gpu/quality_fit.h"

#include "gpu/cl_status.h"
#include "gpu/grid_edges.h"

namespace zarnet {

cl_int fitQuality(SolverContext& ctx, QualityRoom& room, SimSettings& settings) {
    int32_t quality = settings.quality;
    for (;;) {
        const int32_t edge = fineGridEdge(quality, ctx.gridN);
        const bool refused = room.refusedFineEdge > 0 && edge >= room.refusedFineEdge;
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
        if (noRoom && !refused && quality > QUALITY_STANDARD && quality <= QUALITY_EXTREME)
            room.refusedFineEdge = edge;
        // Values outside 1..4 already use Standard's edge.
        if (!noRoom || quality <= QUALITY_STANDARD || quality > QUALITY_EXTREME) return held;
        --quality;
    }
}

}  // namespace zarnet
