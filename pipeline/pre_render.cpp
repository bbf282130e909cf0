#include "pipeline/pre_render.h"

#include <cstring>
#include <optional>

#include "pipeline/control_sampling.h"
#include "pipeline/emitter_path.h"
#include "pipeline/frame_time.h"
#include "pipeline/param_positions.h"
#include "pipeline/param_snapshot.h"
#include "pipeline/plan_memory.h"
#include "pipeline/suite_access.h"
#include "sdk/AE_EffectSuites.h"

namespace zarnet {
namespace {

struct LayerCheckout {
    PF_Err err;
    PF_CheckoutResult result;
    // A checkout can succeed with no layer behind it, so the reference width is tested too.
    bool present() const { return err == PF_Err_NONE && result.ref_width > 0; }
};

LayerCheckout checkoutLayer(const PF_InData& in_data, const PF_PreRenderExtra& extra, int32_t position,
                            A_long checkoutId, const PF_RenderRequest& request) {
    LayerCheckout checkout{};
    checkout.err = extra.cb->checkout_layer(in_data.effect_ref, position, checkoutId, &request,
                                            in_data.current_time, in_data.time_step, in_data.time_scale,
                                            &checkout.result);
    return checkout;
}

// A host rendering on several threads hands those threads' commands no
// sequence data; the instance's data is then read, without writing, through
// the Effect Sequence Data suite. Without either there is no instance id to
// mix (a host without the suite renders as before).
std::optional<int64_t> instanceIdOf(const PF_InData& in_data) {
    int64_t instanceId = 0;
    const PF_UtilCallbacks* utils = in_data.utils;
    if (in_data.sequence_data) {
        if (!utils || !utils->host_lock_handle || !utils->host_unlock_handle) return std::nullopt;
        const void* data = utils->host_lock_handle(in_data.sequence_data);
        if (!data) return std::nullopt;
        std::memcpy(&instanceId, data, sizeof instanceId);
        utils->host_unlock_handle(in_data.sequence_data);
        return instanceId;
    }
    try {
        HostSuite<PF_EffectSequenceDataSuite1> suite(in_data.pica_basicP, kPFEffectSequenceDataSuite,
                                                     kPFEffectSequenceDataSuiteVersion1);
        PF_ConstHandle handle = nullptr;
        if (!suite->PF_GetConstSequenceData ||
            suite->PF_GetConstSequenceData(in_data.effect_ref, &handle) != PF_Err_NONE || !handle || !*handle)
            return std::nullopt;
        std::memcpy(&instanceId, *handle, sizeof instanceId);
        return instanceId;
    } catch (PF_Err) {
        return std::nullopt;
    }
}

void mixIdentity(const PF_InData& in_data, const PF_PreRenderExtra& extra, const RenderPlan& plan) {
    const CacheIdentity identity = cacheIdentity(plan);
    const auto mix = [&](const void* bytes, A_u_long size) {
        extra.cb->GuidMixInPtr(in_data.effect_ref, size, bytes);
    };
    mix(&identity.frameIndex, sizeof identity.frameIndex);
    if (identity.hasPath1Hash) mix(&identity.path1Hash, sizeof identity.path1Hash);
    if (identity.hasPath2Hash) mix(&identity.path2Hash, sizeof identity.path2Hash);
    if (identity.hasTracksHash) mix(&identity.tracksHash, sizeof identity.tracksHash);
    if (const std::optional<int64_t> instanceId = instanceIdOf(in_data)) mix(&*instanceId, sizeof *instanceId);
}

}  // namespace

CacheIdentity cacheIdentity(const RenderPlan& plan) {
    CacheIdentity identity{};
    identity.frameIndex = plan.frameIndex;
    if (plan.path1 && plan.pathLen > 0) {
        identity.hasPath1Hash = true;
        identity.path1Hash = pathHash(plan.path1, plan.pathLen);
    }
    // The second source's path shapes the frame as much as the first one's,
    // also one switched off by the frame's own time.
    if (secondSourceActs(plan) && plan.path2 && plan.pathLen > 0) {
        identity.hasPath2Hash = true;
        identity.path2Hash = pathHash(plan.path2, plan.pathLen);
    }
    // The sampled values shape every step from their time on.
    if (plan.trackCount > 0) {
        identity.hasTracksHash = true;
        identity.tracksHash = tracksHash(plan);
    }
    return identity;
}

PF_Err preRender(const PF_InData& in_data, PF_OutData&, PF_PreRenderExtra& extra) {
    if (!extra.input || !extra.output || !extra.cb || !extra.cb->checkout_layer || !extra.cb->GuidMixInPtr)
        return PF_Err_BAD_CALLBACK_PARAM;
    // A time step of 0 names no frame; say so rather than guess one.
    const std::optional<int32_t> frameIndex = frameIndexAt(in_data.current_time, in_data.time_step);
    if (!frameIndex) return PF_Err_BAD_CALLBACK_PARAM;

    const LayerCheckout input = checkoutLayer(in_data, extra, POS_INPUT, 0, extra.input->output_request);
    // Without the input's rectangle there is no frame to describe.
    if (input.err) return input.err;
    extra.output->result_rect = input.result.result_rect;
    extra.output->max_result_rect = input.result.max_result_rect;

    PF_RenderRequest layerRequest = extra.input->output_request;
    // Spans -8192 to 8192 on both axes, so a request for part of the frame does not crop these
    // layers. The other request fields stay as the host gave them.
    layerRequest.rect = {-LAYER_REQUEST_EXTENT, -LAYER_REQUEST_EXTENT, LAYER_REQUEST_EXTENT, LAYER_REQUEST_EXTENT};
    const LayerCheckout source = checkoutLayer(in_data, extra, POS_SOURCE_LAYER, SOURCE_CHECKOUT_ID, layerRequest);
    const LayerCheckout collider =
        checkoutLayer(in_data, extra, POS_COLLIDER_LAYER, COLLIDER_CHECKOUT_ID, layerRequest);

    PlanPtr plan(allocatePlan());
    if (!plan) return PF_Err_OUT_OF_MEMORY;
    SimSettings& settings = plan->settings;
    // A failed or empty auxiliary checkout is no error: its flag stays zero and the frame goes on
    // without that layer.
    if (source.present()) {
        settings.sourceRectLeft = source.result.result_rect.left;
        settings.sourceRectTop = source.result.result_rect.top;
        settings.hasSourceLayer = true;
    }
    if (collider.present()) {
        settings.colliderRectLeft = collider.result.result_rect.left;
        settings.colliderRectTop = collider.result.result_rect.top;
        settings.hasCollider = true;
    }
    settings.layerWidth = input.result.result_rect.right - input.result.result_rect.left;
    settings.layerHeight = input.result.result_rect.bottom - input.result.result_rect.top;
    plan->frameDuration = FRAME_DURATION;
    plan->frameIndex = *frameIndex;

    // A failed snapshot skips the control tracks but not the paths; the error is kept until the
    // plan is handed over and the identity mixed.
    PF_Err snapshotErr = readParamSnapshot(in_data, settings);
    if (!snapshotErr) snapshotErr = sampleControlTracks(in_data, *plan);
    samplePaths(in_data, *plan);

    // The host releases the plan, also for a frame it never renders.
    RenderPlan* handed = plan.release();
    extra.output->pre_render_data = handed;
    extra.output->delete_pre_render_data_func = deletePlanData;
    // The host owns the plan by now and handed is only borrowed; freeing it here as well would
    // release it twice.
    mixIdentity(in_data, extra, *handed);
    return snapshotErr;
}

}  // namespace zarnet
