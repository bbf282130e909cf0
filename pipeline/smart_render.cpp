/*
 * Draws one output frame from the plan that pre-render left in the host's pre_render_data. It
 * checks out the input and output worlds, clears the output, and works out where the source and
 * collider layers lie. Those placements go into a copy of the plan's settings, and
 * renderPlanToOutput gets both the plan and the copy. The source's pixels are fetched up front,
 * while the collider's are fetched through a callable handed on with the layers.
 */
#include "pipeline/smart_render.h"

#include "pipeline/frame_render.h"
#include "pipeline/layer_placement.h"
#include "pipeline/offered_state_store.h"
#include "pipeline/param_positions.h"
#include "pipeline/pre_render.h"
#include "pipeline/render_plan.h"

namespace zarnet {
namespace {

// Checks in the auxiliary layers on every way out of the render.
class LayerCheckins {
public:
    // Keeps references, so in_data and the callbacks must outlive the guard.
    LayerCheckins(const PF_InData& in_data, const PF_SmartRenderCallbacks& cb) : in_data_(in_data), cb_(cb) {}
    LayerCheckins(const LayerCheckins&) = delete;
    LayerCheckins& operator=(const LayerCheckins&) = delete;
    ~LayerCheckins() {
        if (source && cb_.checkin_layer_pixels) cb_.checkin_layer_pixels(in_data_.effect_ref, SOURCE_CHECKOUT_ID);
        if (collider && cb_.checkin_layer_pixels)
            cb_.checkin_layer_pixels(in_data_.effect_ref, COLLIDER_CHECKOUT_ID);
    }
    // A flag left false makes the destructor skip that layer, so smartRender raises it only for a
    // layer it has to give back.
    bool source = false;
    bool collider = false;

private:
    const PF_InData& in_data_;
    const PF_SmartRenderCallbacks& cb_;
};

// A failed checkout, a missing world and a world without data all come back as nullptr, so callers
// need a single test. The error code itself is dropped: an auxiliary layer that cannot be read
// does not fail the frame here.
PF_EffectWorld* checkoutPixels(const PF_InData& in_data, const PF_SmartRenderCallbacks& cb, A_long id) {
    PF_EffectWorld* world = nullptr;
    if (cb.checkout_layer_pixels(in_data.effect_ref, id, &world) != PF_Err_NONE) return nullptr;
    return world && world->data ? world : nullptr;
}

}  // namespace

PF_Err smartRender(const PF_InData& in_data, PF_OutData&, PF_SmartRenderExtra& extra,
                   AEGP_PluginID aegpPluginId, FrameNotice* notice) {
    if (!extra.input || !extra.input->pre_render_data) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    if (!extra.cb || !extra.cb->checkout_layer_pixels || !extra.cb->checkout_output) return PF_Err_BAD_CALLBACK_PARAM;
    // The cast is unchecked: pre_render_data must point to a RenderPlan. It is only borrowed here,
    // so it must not be freed or changed.
    const RenderPlan& plan = *static_cast<const RenderPlan*>(extra.input->pre_render_data);
    const PF_SmartRenderCallbacks& cb = *extra.cb;

    PF_EffectWorld* input = nullptr;
    if (const PF_Err err = cb.checkout_layer_pixels(in_data.effect_ref, 0, &input)) return err;
    PF_EffectWorld* output = nullptr;
    if (const PF_Err err = cb.checkout_output(in_data.effect_ref, &output)) return err;
    // No error code but no world either: the frame ends quietly with nothing drawn.
    if (!input || !output) return PF_Err_NONE;
    // A world without pixel columns or rows cannot hold the frame: report it.
    if (!hasPixels(*output)) return PF_Err_BAD_CALLBACK_PARAM;
    clearWorld(*output);

    // The plan stays as pre-render made it; this frame's placements go into a copy.
    SimSettings settings = plan.settings;
    // Declared before the layers and the store, so it is destroyed after them, and the pixels stay
    // checked out until renderPlanToOutput has returned.
    LayerCheckins checkins(in_data, cb);
    const PF_EffectWorld* source = nullptr;
    if (settings.hasSourceLayer) {
        source = checkoutPixels(in_data, cb, SOURCE_CHECKOUT_ID);
        checkins.source = source != nullptr;
    }
    // The empty placement goes in first, so the copy has a defined value when there are no source
    // pixels or the plug-in ID is 0 and the query is skipped.
    storeSourcePlacement(settings, {});
    if (source && aegpPluginId != 0)
        storeSourcePlacement(settings, queryLayerPlacement(in_data, aegpPluginId,
                                                           {POS_SOURCE_LAYER, false, settings.sourceRectLeft,
                                                            settings.sourceRectTop}));
    // Same order as for the source, but the query depends on the setting alone, because the
    // collider's pixels have not been fetched at this point.
    storeColliderPlacement(settings, {});
    if (settings.hasCollider && aegpPluginId != 0)
        storeColliderPlacement(settings, queryLayerPlacement(in_data, aegpPluginId,
                                                             {POS_COLLIDER_LAYER, true, settings.colliderRectLeft,
                                                              settings.colliderRectTop}));
    // Checked in whether or not its checkout below succeeds.
    checkins.collider = settings.hasCollider;

    FrameLayers layers;
    layers.source = source;
    // Captures by reference, so it may be called only while this function is running. The checkout
    // happens at the call, not here.
    layers.collider = [&] { return checkoutPixels(in_data, cb, COLLIDER_CHECKOUT_ID); };
    OfferedStateStore store(in_data.pica_basicP);
    return renderPlanToOutput(processSolver(), plan, settings, *output, layers, downsampleOf(in_data).x,
                              hostAbortCheck(in_data), notice, store.get(), store.shadeFrames());
}

}  // namespace zarnet
