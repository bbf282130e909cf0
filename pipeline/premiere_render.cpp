/*
 * Renders one frame straight from the host's parameter array, doing in a single call what is
 * otherwise split between pre-render and smart render. It validates the output and the frame time,
 * fills a plan from the parameters, and passes plan, layers and optional state store to
 * renderPlanToOutput. The plan stays owned here and is freed on every return.
 */
#include "pipeline/premiere_render.h"

#include "pipeline/control_sampling.h"
#include "pipeline/emitter_path.h"
#include "pipeline/frame_render.h"
#include "pipeline/frame_time.h"
#include "pipeline/layer_placement.h"
#include "pipeline/offered_state_store.h"
#include "pipeline/param_positions.h"
#include "pipeline/param_snapshot.h"
#include "pipeline/plan_memory.h"

namespace zarnet {
namespace {

// The result points into the host's record, so nothing is copied. A layer without pixels or with
// an empty size counts as not chosen.
const PF_EffectWorld* layerParam(PF_ParamDef* params[], int32_t position) {
    const PF_ParamDef* def = params[position];
    return def && def->u.ld.data && def->u.ld.width > 0 && def->u.ld.height > 0 ? &def->u.ld : nullptr;
}

}  // namespace

PF_Err renderFromParams(const PF_InData& in_data, PF_ParamDef* params[], PF_LayerDef* output,
                        FrameNotice* notice) {
    if (!params || !output) return PF_Err_BAD_CALLBACK_PARAM;
    if (!hasPixels(*output)) return PF_Err_BAD_CALLBACK_PARAM;
    const std::optional<int32_t> frameIndex = frameIndexAt(in_data.current_time, in_data.time_step);
    if (!frameIndex) return PF_Err_BAD_CALLBACK_PARAM;

    PlanPtr plan(allocatePlan());
    if (!plan) return PF_Err_OUT_OF_MEMORY;
    SimSettings& settings = plan->settings;
    const PF_EffectWorld* source = layerParam(params, POS_SOURCE_LAYER);
    const PF_EffectWorld* collider = layerParam(params, POS_COLLIDER_LAYER);
    settings.hasSourceLayer = source != nullptr;
    settings.hasCollider = collider != nullptr;
    // Without an input record the size stays 0, as the plan starts zero-filled. It is set before
    // samplePaths, since path normalisation depends on it.
    if (const PF_EffectWorld* input = params[POS_INPUT] ? &params[POS_INPUT]->u.ld : nullptr) {
        settings.layerWidth = input->width;
        settings.layerHeight = input->height;
    }
    plan->frameDuration = FRAME_DURATION;
    plan->frameIndex = *frameIndex;
    // Cleared before the parameters are read, so an error from either read returns after the
    // clear.
    clearWorld(*output);
    if (const PF_Err err = readParamSnapshot(in_data, settings)) return err;
    if (const PF_Err err = sampleControlTracks(in_data, *plan)) return err;
    samplePaths(in_data, *plan);

    FrameLayers layers;
    layers.source = source;
    layers.collider = [collider] { return collider; };
    // Must stay alive through the render call, because get() returns a pointer to this object.
    OfferedStateStore store(in_data.pica_basicP);
    return renderPlanToOutput(processSolver(), *plan, plan->settings, *output, layers, downsampleOf(in_data).x,
                              hostAbortCheck(in_data), notice, store.get(), store.shadeFrames());
}

}  // namespace zarnet
