/*
 * Samples the animated source points once per frame, from frame 0 to the plan's frame, into arrays
 * of x, y pairs in grid units. samplePaths decides through secondSourceActs whether a second array
 * is needed and scales both by one extent, while pathHash condenses a finished array into a single
 * word.
 */
#include "pipeline/emitter_path.h"

#include <bit>

#include "pipeline/param_checkout.h"
#include "pipeline/param_positions.h"
#include "pipeline/plan_memory.h"

namespace zarnet {
namespace {

constexpr uint32_t FNV_OFFSET = 2166136261u;
constexpr uint32_t FNV_PRIME = 16777619u;

void samplePoint(const PF_InData& in_data, int32_t position, A_long time, PathExtent extent, float* pair) {
    float px = 0.0f;
    float py = 0.0f;
    readParamAt(in_data, position, time, [&](const PF_ParamDef& def) {
        // Runs only when the parameter was read; otherwise the pixel pair stays (0, 0), which
        // normalises to about 0.1667 on each axis.
        px = fixedToFloat(def.u.td.x_value);
        py = fixedToFloat(def.u.td.y_value);
    });
    pair[0] = gridNormalise(px, extent.width);
    pair[1] = gridNormalise(py, extent.height);
}

}  // namespace

PathExtent pathExtent(int32_t layerWidth, int32_t layerHeight) {
    // Each axis falls back on its own, and the result is never zero, so normalising can divide by
    // it.
    return {float(layerWidth > 0 ? layerWidth : PATH_DEFAULT_WIDTH),
            float(layerHeight > 0 ? layerHeight : PATH_DEFAULT_HEIGHT)};
}

uint32_t pathHash(const float* path, int32_t pairs) {
    uint32_t hash = FNV_OFFSET;
    for (int32_t k = 0; k < 2 * pairs; ++k) hash = (hash ^ std::bit_cast<uint32_t>(path[k])) * FNV_PRIME;
    return hash;
}

bool secondSourceActs(const RenderPlan& plan) {
    if (plan.settings.enablePoint2 != 0) return true;
    // A source that is off at this frame may have emitted at an earlier step.
    for (int32_t k = 0; k < plan.trackCount; ++k)
        if (plan.trackPositions[k] == POS_ENABLE_POINT2) return true;
    return false;
}

void samplePaths(const PF_InData& in_data, RenderPlan& plan) {
    plan.path1 = nullptr;
    plan.path2 = nullptr;
    plan.pathLen = 0;
    if (plan.frameIndex < 0) return;
    // Frame 0 counts too: frame 7 needs 8 pairs, 16 floats.
    const int32_t pairs = plan.frameIndex + 1;
    const PathExtent extent = pathExtent(plan.settings.layerWidth, plan.settings.layerHeight);
    plan.path1 = allocatePath(pairs);
    if (secondSourceActs(plan)) plan.path2 = allocatePath(pairs);
    if (!plan.path1) return;
    // Set only once the first path exists, so a non-zero length implies path1 is there; path2 may
    // still be null.
    plan.pathLen = pairs;
    for (int32_t i = 0; i < pairs; ++i) {
        const A_long time = A_long(i) * in_data.time_step;
        samplePoint(in_data, POS_SOURCE_POINT, time, extent, plan.path1 + 2 * i);
        if (plan.path2) samplePoint(in_data, POS_SOURCE_POINT2, time, extent, plan.path2 + 2 * i);
    }
}

}  // namespace zarnet
