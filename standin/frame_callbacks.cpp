// The callbacks of the smart-render frame: layer checkouts and the cache
// identity in pre-render, layer pixels and the output in smart render. Layer
// pixels are only handed out under checkout ids declared in pre-render.

#include <algorithm>
#include <string>

#include "standin/host_state.h"

namespace zarnet::standin::detail {

namespace {

// Overlap of two half-open rectangles: {0,0,100,50} and {80,40,200,200} give {80,40,100,50}.
// Rectangles that are apart or merely touch would give a zero or negative size, so they collapse
// to {0,0,0,0}.
PF_LRect intersect(const PF_LRect& a, const PF_LRect& b) {
    PF_LRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) r = PF_LRect{0, 0, 0, 0};
    return r;
}

// ---- pre-render ----

PF_Err checkoutLayer(PF_ProgPtr ref, PF_ParamIndex index, A_long checkout_id, const PF_RenderRequest* req,
                     A_long what_time, A_long time_step, A_u_long time_scale, PF_CheckoutResult* checkout_result) {
    CallContext* context = contextFor(ref, "checkout_layer");
    if (context == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    HostState& host = *ref->host;
    FrameState* frame = context->frame;
    // Layers can only be declared while the frame is in its pre-render phase. A call rejected here
    // does not reach the checkout log, because finish is defined further down.
    if (frame == nullptr || frame->phase != FramePhase::PreRender || ref->instance == nullptr) {
        host.violation("checkout_layer outside PF_Cmd_SMART_PRE_RENDER");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    LayerCheckoutRecord record;
    record.position = index;
    record.checkoutId = checkout_id;
    record.time = what_time;
    // Logs the attempt with whatever has been filled in so far. A call with a null request is
    // therefore logged without its rectangle.
    auto finish = [&](PF_Err err) {
        record.err = err;
        frame->result->layerCheckouts.push_back(record);
        return err;
    };
    if (req == nullptr || checkout_result == nullptr || time_scale == 0) {
        host.violation("checkout_layer with a null request or result, or a zero time scale");
        return finish(PF_Err_BAD_CALLBACK_PARAM);
    }
    record.request = *req;
    // The range test must stay in front of the type test, which indexes into the parameter list.
    if (index < 0 || index >= static_cast<int>(host.params.size()) ||
        host.params[index].type() != PF_Param_LAYER) {
        host.violation("checkout_layer of position " + std::to_string(index) + ", which is not a layer parameter");
        return finish(PF_Err_INVALID_INDEX);
    }
    (void)time_step;
    // An injected error returns before the id is declared. If the effect carries on and asks for
    // pixels under that id, checkoutLayerPixels reports it as undeclared.
    if (auto fault = host.faults.layerCheckout.find(index); fault != host.faults.layerCheckout.end()) {
        return finish(fault->second);
    }
    const InstanceState& instance = *ref->instance;
    // The layer is resolved at the requested time, not at the frame being rendered, so the
    // parameter may name different layers at different times.
    const int layerId = layerIdAt(instance, index, host.frameOf(what_time, time_scale));
    // Declaring an id again for the same position is accepted. Using it for another position is
    // reported, and the later declaration wins.
    if (auto known = frame->declared.find(checkout_id);
        known != frame->declared.end() && known->second.position != index) {
        host.violation("checkout id " + std::to_string(checkout_id) + " used for positions " +
                       std::to_string(known->second.position) + " and " + std::to_string(index));
    }
    // This entry is what smart render checks ids against. It is stored even for layer id 0, so
    // that asking for the pixels of an empty layer parameter is legal and yields null.
    frame->declared[checkout_id] = DeclaredCheckout{index, layerId};

    PF_CheckoutResult result{};
    result.par = {1, 1};
    // When no layer is named the call still succeeds, with zero rectangles and a zero reference
    // size.
    if (layerId != 0) {
        const Layer& layer = instance.layers.at(layerId);
        const PF_RationalScale factor = frame->options.downsample;
        PF_LRect extent{0, 0, 0, 0};
        // A text layer's rectangle need not begin at the origin. A scaled left of -10 with a
        // scaled width of 200 gives a right edge of 190, whereas other layers start at 0.
        if (layer.isText) {
            const LayerTransform placed = transformAt(layer, host.frameOf(what_time, time_scale));
            extent.left = scaledOffset(placed.textRectLeft, factor);
            extent.top = scaledOffset(placed.textRectTop, factor);
        }
        extent.right = extent.left + scaledExtent(layer.width, factor);
        extent.bottom = extent.top + scaledExtent(layer.height, factor);
        result.max_result_rect = extent;
        // The maximum rectangle is the whole scaled layer; the result rectangle is only the part
        // of it that was requested, and is zero if the request misses the layer. The reference
        // size below stays unscaled.
        result.result_rect = intersect(extent, req->rect);
        result.ref_width = layer.width;
        result.ref_height = layer.height;
    }
    *checkout_result = result;
    record.result = result;
    return finish(PF_Err_NONE);
}

PF_Err guidMixIn(PF_ProgPtr ref, A_u_long size, const void* bytes) {
    CallContext* context = contextFor(ref, "GuidMixInPtr");
    if (context == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    if (context->frame == nullptr || context->frame->phase != FramePhase::PreRender) {
        ref->host->violation("GuidMixInPtr outside PF_Cmd_SMART_PRE_RENDER");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Null bytes are accepted when the size is 0; the call then adds nothing.
    if (size > 0 && bytes == nullptr) {
        ref->host->violation("GuidMixInPtr with null bytes");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    auto* begin = static_cast<const std::uint8_t*>(bytes);
    auto& identity = context->frame->result->identity;
    // Bytes are appended in call order with no separator or length between calls, so mixing in
    // "ab" and then "c" yields the same identity as "abc" in one call.
    identity.insert(identity.end(), begin, begin + size);
    return PF_Err_NONE;
}

// ---- smart render ----

FrameState* smartRenderFrame(PF_ProgPtr ref, const char* what) {
    // Gate shared by the three smart-render callbacks: it applies the contextFor checks and then
    // requires the smart-render phase. Null means the violation is already recorded, so callers
    // just return an error.
    CallContext* context = contextFor(ref, what);
    if (context == nullptr) return nullptr;
    if (context->frame == nullptr || context->frame->phase != FramePhase::SmartRender) {
        ref->host->violation(std::string(what) + " outside PF_Cmd_SMART_RENDER");
        return nullptr;
    }
    return context->frame;
}

PF_Err checkoutLayerPixels(PF_ProgPtr ref, A_long checkout_id, PF_EffectWorld** pixels) {
    FrameState* frame = smartRenderFrame(ref, "checkout_layer_pixels");
    if (frame == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    HostState& host = *ref->host;
    // Logged before the remaining checks, so rejected and failing requests appear in the list too.
    frame->result->pixelCheckouts.push_back(checkout_id);
    if (pixels == nullptr) {
        host.violation("checkout_layer_pixels with a null result pointer");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *pixels = nullptr;
    // The result has already been set to null above, so every failure from here on leaves the
    // effect with a null pointer instead of a stale one.
    auto declared = frame->declared.find(checkout_id);
    if (declared == frame->declared.end()) {
        host.violation("checkout_layer_pixels of checkout id " + std::to_string(checkout_id) +
                       ", not declared in pre-render");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (auto fault = host.faults.layerPixelsCheckout.find(checkout_id);
        fault != host.faults.layerPixelsCheckout.end()) {
        return fault->second;
    }
    if (declared->second.layerId == 0) return PF_Err_NONE;  // the parameter names no layer
    CheckedOutLayer& layer = frame->pixelWorlds[checkout_id];
    // Built at the first request for this id and kept with the frame. A second checkout of the
    // same id returns the same record without fetching the world again.
    if (!layer.world) {
        const int id = declared->second.layerId;
        // Pixels come in the frame's own depth, downsampling and row padding, matching the scale
        // used for the rectangles in pre-render.
        layer.world = ref->instance->layerWorlds.world(id, ref->instance->layers.at(id), frame->options.depth,
                                                       frame->options.downsample, frame->options.rowPaddingBytes);
        layer.record = layer.world->describe();
    }
    *pixels = &layer.record;
    return PF_Err_NONE;
}

PF_Err checkinLayerPixels(PF_ProgPtr ref, A_long checkout_id) {
    FrameState* frame = smartRenderFrame(ref, "checkin_layer_pixels");
    if (frame == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    // A check-in is only logged and its id verified. The world stays in pixelWorlds, so checking
    // in does not release the pixels.
    frame->result->pixelCheckins.push_back(checkout_id);
    if (frame->declared.count(checkout_id) == 0) {
        ref->host->violation("checkin_layer_pixels of checkout id " + std::to_string(checkout_id) +
                             ", not declared in pre-render");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return PF_Err_NONE;
}

PF_Err checkoutOutput(PF_ProgPtr ref, PF_EffectWorld** output) {
    FrameState* frame = smartRenderFrame(ref, "checkout_output");
    if (frame == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    // Counts attempts, including those that fail below.
    ++frame->result->outputCheckouts;
    if (output == nullptr) {
        ref->host->violation("checkout_output with a null result pointer");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *output = nullptr;
    // An injected error is returned after the pointer has been cleared, so the effect sees both
    // the error and a null output. On success it gets the world inside the frame's result and
    // draws straight into it.
    if (ref->host->faults.outputCheckout != PF_Err_NONE) return ref->host->faults.outputCheckout;
    *output = &frame->result->output.effectWorld();
    return PF_Err_NONE;
}

}  // namespace

PF_PreRenderCallbacks* preRenderCallbacks() {
    // Filled by position, so the order here must match the member order of the callback record.
    // The table is static because the effect is handed a pointer to it.
    static PF_PreRenderCallbacks table{checkoutLayer, guidMixIn};
    return &table;
}

PF_SmartRenderCallbacks* smartRenderCallbacks() {
    static PF_SmartRenderCallbacks table{checkoutLayerPixels, checkinLayerPixels, checkoutOutput};
    return &table;
}

}  // namespace zarnet::standin::detail
