#include "pipeline/frame_render.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "gpu/cl_status.h"
#include "gpu/quality_fit.h"
#include "gpu/shade.h"
#include "gpu/simulate.h"
#include "gpu/solver.h"
#include "gpu/solver_lock.h"
#include "pipeline/control_sampling.h"
#include "pipeline/emitter_path.h"
#include "pipeline/layer_maps.h"

namespace zarnet {

ResolutionChoice resolutionChoice(float factor) {
    if (factor >= 0.75f) return {4, 1, 0};
    if (factor >= 0.4f) return {2, 0, 1};
    return {1, 0, 2};
}

int32_t reducedQuality(int32_t quality, const ResolutionChoice& choice) {
    if (choice.qualityDrop == 0) return quality;
    return std::max(1, quality - choice.qualityDrop);
}

bool hasPixels(const PF_EffectWorld& world) { return world.data && world.width > 0 && world.height > 0; }

void clearWorld(PF_EffectWorld& world) {
    if (world.data && world.rowbytes > 0 && world.height > 0)
        std::memset(world.data, 0, std::size_t(world.rowbytes) * std::size_t(world.height));
}

PF_Err hostError(cl_int status) {
    if (status == CL_SUCCESS) return PF_Err_NONE;
    return isMemoryShortage(status) ? PF_Err_OUT_OF_MEMORY : PF_Err_INTERNAL_STRUCT_DAMAGED;
}

AbortCheck hostAbortCheck(const PF_InData& in_data) {
    if (!in_data.inter.abort && !in_data.inter.progress) return {};
    return [&in_data](int64_t done, int64_t total) {
        if (in_data.inter.progress) {
            // The host counts in A_long: a longer run is shown in proportion.
            const int64_t scale = total / std::numeric_limits<A_long>::max() + 1;
            if (PF_PROGRESS(&in_data, A_long(done / scale), A_long(total / scale)) != PF_Err_NONE) return true;
        }
        // The last call only reports: the frame is complete by then.
        return done < total && in_data.inter.abort && PF_ABORT(&in_data) != PF_Err_NONE;
    };
}

PF_Err renderPlanToOutput(Solver& solver, const RenderPlan& plan, const SimSettings& planSettings,
                          PF_EffectWorld& output, const FrameLayers& layers, float resolutionFactor,
                          const AbortCheck& abort, FrameNotice* notice, StateStore* store, bool shade) {
    if (!hasPixels(output)) return PF_Err_NONE;
    SolverContext& ctx = solver.context;
    if (!ctx.ready) {
        // Set up at global set-up, on the host's main thread before any
        // render: read without the solver's lock, like ready.
        if (ctx.setupFault != SetupFault::failed) return PF_Err_NONE;
        if (notice) {
            notice->setupFailure = setupFailureText(ctx);
            notice->buildLog = ctx.buildLog;
        }
        clearWorld(output);
        return hostError(ctx.setupStatus);
    }
    const int32_t width = output.width;
    const int32_t height = output.height;
    const int32_t bytesPerPixel = worldBytesPerPixel(output.rowbytes, width);

    SimSettings settings = planSettings;
    const ResolutionChoice choice = resolutionChoice(resolutionFactor);
    settings.ssaaCount = choice.ssaaCount;
    settings.renderBicubic = choice.renderBicubic;
    settings.srcX = gridNormalise(settings.srcX, float(width));
    settings.srcY = gridNormalise(settings.srcY, float(height));
    settings.srcX2 = gridNormalise(settings.srcX2, float(width));
    settings.srcY2 = gridNormalise(settings.srcY2, float(height));
    settings.quality = reducedQuality(settings.quality, choice);

    // Checked out before taking the solver: the host may render that layer
    // first, and its render may need the solver too.
    const PF_EffectWorld* collider = settings.hasCollider && layers.collider ? layers.collider() : nullptr;
    const float dt = settings.simSpeed * plan.frameDuration;

    const std::lock_guard<std::mutex> lock(solverMutex());
    ClStatus status;
    // A device without room for this quality's fine grid renders at the largest quality it holds.
    const int32_t asked = settings.quality;
    if (status.check(fitQuality(ctx, solver.room, settings)) && notice) {
        notice->askedQuality = asked;
        notice->renderedQuality = settings.quality;
    }
    if (status.ok() && layers.source && layers.source->data)
        status.check(buildSourceMaps(ctx, *layers.source, settings, width, height));
    if (status.ok() && collider && collider->data)
        status.check(buildColliderMap(ctx, *collider, settings, width, height));
    if (status.ok()) {
        const cl_int simulated =
            simulate(ctx, solver.history, plan.frameIndex, dt, settings, plan.path1, plan.path2, plan.pathLen, abort,
                     planTracks(plan), store);
        // Stopped between two steps: the output stays as cleared, nothing half-shaded.
        if (simulated == SIMULATION_ABORTED) return PF_Interrupt_CANCEL;
        status.check(simulated);
    }
    if (status.ok() && shade)
        status.check(renderToOutput(ctx, output.data, width, height, output.rowbytes, bytesPerPixel, settings));
    // A failed frame leaves nothing half-shaded behind.
    if (!status.ok()) clearWorld(output);
    return hostError(status.first());
}

}  // namespace zarnet
