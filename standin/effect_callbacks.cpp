// The callbacks the effect reaches through in_data and the extra records:
// parameter checkouts, memory handles, pre-render and smart-render layer
// access. Each checks what a strict host would and records misuse.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "standin/host_state.h"

namespace zarnet::standin::detail {

namespace {

HostState* hostOf(PF_ProgPtr ref) {
    if (ref != nullptr && ref->host != nullptr) return ref->host;
    return activeHost();
}

// The command context of a callback, or null (with a violation) when the
// effect calls outside a command of its own instance.
CallContext* contextFor(PF_ProgPtr ref, const char* what) {
    HostState* host = hostOf(ref);
    if (host == nullptr) return nullptr;
    if (ref == nullptr) {
        host->violation(std::string(what) + " called with a null effect_ref");
        return nullptr;
    }
    if (host->current == nullptr) {
        host->violation(std::string(what) + " called outside a command");
        return nullptr;
    }
    return host->current;
}

ParamValue defaultValue(const InstanceState& instance, const DeclaredParam& param) {
    const PF_ParamDefUnion& u = param.def.u;
    switch (param.type()) {
        case PF_Param_FLOAT_SLIDER: return ParamValue::number(u.fs_d.dephault);
        case PF_Param_SLIDER: return ParamValue::number(u.sd.dephault);
        case PF_Param_ANGLE: return ParamValue::number(fromFixed(u.ad.dephault));
        case PF_Param_CHECKBOX: return ParamValue::number(u.bd.dephault ? 1 : 0);
        case PF_Param_POPUP: return ParamValue::number(u.pd.dephault);
        case PF_Param_COLOR:
            return ParamValue::color(u.cd.dephault.red, u.cd.dephault.green, u.cd.dephault.blue, u.cd.dephault.alpha);
        case PF_Param_POINT: {
            // Point defaults are declared as percentages of the layer.
            const Layer& input = instance.layers.at(instance.inputLayerId);
            return ParamValue::point(fromFixed(u.td.x_dephault) / 100.0 * input.width,
                                     fromFixed(u.td.y_dephault) / 100.0 * input.height);
        }
        case PF_Param_LAYER:
            return ParamValue::layer(u.ld.dephault == PF_LayerDefault_MYSELF ? instance.inputLayerId : 0);
        default: return {};
    }
}

std::uint8_t colourByte(double value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0))); }

double factorOf(PF_RationalScale scale) { return static_cast<double>(scale.num) / static_cast<double>(scale.den); }

PF_LRect intersect(const PF_LRect& a, const PF_LRect& b) {
    PF_LRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) r = PF_LRect{0, 0, 0, 0};
    return r;
}

// ---- interact callbacks ----

PF_Err checkoutParam(PF_ProgPtr ref, PF_ParamIndex index, A_long what_time, A_long time_step, A_u_long time_scale,
                     PF_ParamDef* param) {
    CallContext* context = contextFor(ref, "checkout_param");
    if (context == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    HostState& host = *ref->host;
    InstanceState* instance = ref->instance;
    ParamCheckoutRecord record{index, what_time, time_step, time_scale, PF_Err_NONE};
    auto finish = [&](PF_Err err) {
        record.err = err;
        if (context->frame != nullptr) context->frame->result->paramCheckouts.push_back(record);
        return err;
    };
    if (instance == nullptr) {
        host.violation("checkout_param during a module-level command");
        return finish(PF_Err_BAD_CALLBACK_PARAM);
    }
    if (param == nullptr || time_scale == 0) {
        host.violation("checkout_param with a null record or a zero time scale");
        return finish(PF_Err_BAD_CALLBACK_PARAM);
    }
    if (index < 0 || index >= static_cast<int>(host.params.size())) {
        host.violation("checkout_param of position " + std::to_string(index) + ", which does not exist");
        return finish(PF_Err_INVALID_INDEX);
    }
    if (auto fault = host.faults.paramCheckout.find(index); fault != host.faults.paramCheckout.end()) {
        return finish(fault->second);
    }
    if (context->outstanding.count(param) != 0) {
        host.violation("checkout_param into a record still checked out (position " +
                       std::to_string(context->outstanding[param].position) + ")");
    }
    OutstandingParam outstanding{index, nullptr};
    *param = paramRecord(*instance, index, host.frameOf(what_time, time_scale), *context, &outstanding.world);
    context->outstanding[param] = std::move(outstanding);
    return finish(PF_Err_NONE);
}

PF_Err checkinParam(PF_ProgPtr ref, PF_ParamDef* param) {
    CallContext* context = contextFor(ref, "checkin_param");
    if (context == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    if (context->outstanding.erase(param) == 0) {
        ref->host->violation("checkin_param of a record that is not checked out");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return PF_Err_NONE;
}

std::vector<std::string> splitChoices(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = text.find('|', start);
        out.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return out;
        start = bar + 1;
    }
}

PF_Err addParam(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDefPtr def) {
    CallContext* context = contextFor(ref, "add_param");
    if (context == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    HostState& host = *ref->host;
    if (context->cmd != PF_Cmd_PARAMS_SETUP) {
        host.violation("add_param outside PF_Cmd_PARAMS_SETUP");
        return PF_Err_INVALID_CALLBACK;
    }
    const int position = static_cast<int>(host.params.size());
    if (def == nullptr) {
        host.violation("add_param with a null record");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (index != -1 && index != position) {
        host.violation("add_param at index " + std::to_string(index) + " while appending position " +
                       std::to_string(position));
    }
    if (host.faults.addParamFailsAtPosition == position) return host.faults.addParamError;

    DeclaredParam param;
    param.position = position;
    param.def = *def;
    param.name.assign(def->name, strnlen(def->name, sizeof def->name));
    if (def->param_type == PF_Param_POPUP) {
        param.def.u.pd.u.namesptr = nullptr;
        if (def->u.pd.u.namesptr != nullptr) param.choicesText = def->u.pd.u.namesptr;
        param.choices = splitChoices(param.choicesText);
        if (static_cast<int>(param.choices.size()) != def->u.pd.num_choices) {
            host.violation("popup \"" + param.name + "\" declares " + std::to_string(def->u.pd.num_choices) +
                           " choices but names " + std::to_string(param.choices.size()));
        }
    } else if (def->param_type == PF_Param_CHECKBOX) {
        param.def.u.bd.u.nameptr = nullptr;
        if (def->u.bd.u.nameptr != nullptr) param.checkboxLabel = def->u.bd.u.nameptr;
    }
    for (const DeclaredParam& other : host.params) {
        if (other.position > 0 && other.id() == param.id()) {
            host.violation("parameter id " + std::to_string(param.id()) + " declared twice (positions " +
                           std::to_string(other.position) + " and " + std::to_string(position) + ")");
        }
    }
    host.params.push_back(std::move(param));
    return PF_Err_NONE;
}

// ---- memory handles ----

PF_Handle newHandleCallback(A_u_longlong size) {
    HostState* host = activeHost();
    if (host == nullptr || host->faults.newHandleFails) return nullptr;
    return host->newHandle(static_cast<std::size_t>(size));
}

HandleRecord* findHandle(HostState& host, PF_Handle handle, const char* what) {
    auto found = host.handles.find(handle);
    if (found == host.handles.end()) {
        host.violation(std::string(what) + " of a handle the host did not give out (or already disposed)");
        return nullptr;
    }
    return found->second.get();
}

void* lockHandle(PF_Handle handle) {
    HostState* host = activeHost();
    if (host == nullptr) return nullptr;
    HandleRecord* record = findHandle(*host, handle, "host_lock_handle");
    if (record == nullptr || host->faults.lockHandleFails) return nullptr;
    ++record->locks;
    return record->block;
}

void unlockHandle(PF_Handle handle) {
    HostState* host = activeHost();
    if (host == nullptr) return;
    HandleRecord* record = findHandle(*host, handle, "host_unlock_handle");
    if (record == nullptr) return;
    if (record->locks == 0) {
        host->violation("host_unlock_handle of a handle that is not locked");
        return;
    }
    --record->locks;
}

void disposeHandleCallback(PF_Handle handle) {
    HostState* host = activeHost();
    if (host == nullptr) return;
    if (findHandle(*host, handle, "host_dispose_handle") != nullptr) host->disposeHandle(handle);
}

// ---- pre-render ----

PF_Err checkoutLayer(PF_ProgPtr ref, PF_ParamIndex index, A_long checkout_id, const PF_RenderRequest* req,
                     A_long what_time, A_long time_step, A_u_long time_scale, PF_CheckoutResult* checkout_result) {
    CallContext* context = contextFor(ref, "checkout_layer");
    if (context == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    HostState& host = *ref->host;
    FrameState* frame = context->frame;
    if (frame == nullptr || frame->phase != FramePhase::PreRender || ref->instance == nullptr) {
        host.violation("checkout_layer outside PF_Cmd_SMART_PRE_RENDER");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    LayerCheckoutRecord record;
    record.position = index;
    record.checkoutId = checkout_id;
    record.time = what_time;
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
    if (index < 0 || index >= static_cast<int>(host.params.size()) ||
        host.params[index].type() != PF_Param_LAYER) {
        host.violation("checkout_layer of position " + std::to_string(index) + ", which is not a layer parameter");
        return finish(PF_Err_INVALID_INDEX);
    }
    (void)time_step;
    if (auto fault = host.faults.layerCheckout.find(index); fault != host.faults.layerCheckout.end()) {
        return finish(fault->second);
    }
    const InstanceState& instance = *ref->instance;
    const int layerId = layerIdAt(instance, index, host.frameOf(what_time, time_scale));
    if (auto known = frame->declared.find(checkout_id);
        known != frame->declared.end() && known->second.position != index) {
        host.violation("checkout id " + std::to_string(checkout_id) + " used for positions " +
                       std::to_string(known->second.position) + " and " + std::to_string(index));
    }
    frame->declared[checkout_id] = DeclaredCheckout{index, layerId};

    PF_CheckoutResult result{};
    result.par = {1, 1};
    if (layerId != 0) {
        const Layer& layer = instance.layers.at(layerId);
        const PF_RationalScale factor = frame->options.downsample;
        PF_LRect extent{0, 0, 0, 0};
        if (layer.isText) {
            extent.left = scaledOffset(layer.textRectLeft, factor);
            extent.top = scaledOffset(layer.textRectTop, factor);
        }
        extent.right = extent.left + scaledExtent(layer.width, factor);
        extent.bottom = extent.top + scaledExtent(layer.height, factor);
        result.max_result_rect = extent;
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
    if (size > 0 && bytes == nullptr) {
        ref->host->violation("GuidMixInPtr with null bytes");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    auto* begin = static_cast<const std::uint8_t*>(bytes);
    auto& identity = context->frame->result->identity;
    identity.insert(identity.end(), begin, begin + size);
    return PF_Err_NONE;
}

// ---- smart render ----

FrameState* smartFrame(PF_ProgPtr ref, const char* what) {
    CallContext* context = contextFor(ref, what);
    if (context == nullptr) return nullptr;
    if (context->frame == nullptr || context->frame->phase != FramePhase::SmartRender) {
        ref->host->violation(std::string(what) + " outside PF_Cmd_SMART_RENDER");
        return nullptr;
    }
    return context->frame;
}

PF_Err checkoutLayerPixels(PF_ProgPtr ref, A_long checkout_id, PF_EffectWorld** pixels) {
    FrameState* frame = smartFrame(ref, "checkout_layer_pixels");
    if (frame == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    HostState& host = *ref->host;
    frame->result->pixelCheckouts.push_back(checkout_id);
    if (pixels == nullptr) {
        host.violation("checkout_layer_pixels with a null result pointer");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *pixels = nullptr;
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
    auto& world = frame->pixelWorlds[checkout_id];
    if (!world) {
        world = std::make_unique<World>(layerWorld(ref->instance->layers.at(declared->second.layerId),
                                                   frame->options.depth, frame->options.downsample,
                                                   frame->options.rowPaddingBytes));
    }
    *pixels = &world->effectWorld();
    return PF_Err_NONE;
}

PF_Err checkinLayerPixels(PF_ProgPtr ref, A_long checkout_id) {
    FrameState* frame = smartFrame(ref, "checkin_layer_pixels");
    if (frame == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    frame->result->pixelCheckins.push_back(checkout_id);
    if (frame->declared.count(checkout_id) == 0) {
        ref->host->violation("checkin_layer_pixels of checkout id " + std::to_string(checkout_id) +
                             ", not declared in pre-render");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return PF_Err_NONE;
}

PF_Err checkoutOutput(PF_ProgPtr ref, PF_EffectWorld** output) {
    FrameState* frame = smartFrame(ref, "checkout_output");
    if (frame == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    ++frame->result->outputCheckouts;
    if (output == nullptr) {
        ref->host->violation("checkout_output with a null result pointer");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *output = nullptr;
    if (ref->host->faults.outputCheckout != PF_Err_NONE) return ref->host->faults.outputCheckout;
    *output = &frame->result->output.effectWorld();
    return PF_Err_NONE;
}

}  // namespace

int layerIdAt(const InstanceState& instance, int position, double frame) {
    if (position == 0) return instance.inputLayerId;
    const int id = static_cast<int>(std::lround(valueAt(instance, position, frame).x));
    return instance.layers.count(id) != 0 ? id : 0;
}

ParamValue valueAt(const InstanceState& instance, int position, double frame) {
    const DeclaredParam& param = instance.host->params.at(position);
    auto track = instance.tracks.find(position);
    if (track == instance.tracks.end()) return defaultValue(instance, param);
    return track->second.at(frame, interpolationFor(param.type()));
}

PF_ParamDef paramRecord(const InstanceState& instance, int position, double frame, const CallContext& context,
                        std::unique_ptr<World>* world) {
    const DeclaredParam& param = instance.host->params.at(position);
    PF_ParamDef def = param.def;
    PF_ParamDefUnion& u = def.u;
    const ParamValue v = valueAt(instance, position, frame);
    switch (param.type()) {
        case PF_Param_FLOAT_SLIDER: u.fs_d.value = v.x; break;
        case PF_Param_SLIDER: u.sd.value = static_cast<PF_ParamValue>(std::lround(v.x)); break;
        case PF_Param_ANGLE: u.ad.value = toFixed(v.x); break;
        case PF_Param_CHECKBOX:
            u.bd.value = v.x != 0 ? 1 : 0;
            u.bd.u.nameptr = param.checkboxLabel.c_str();
            break;
        case PF_Param_POPUP:
            u.pd.value = static_cast<PF_ParamValue>(std::lround(v.x));
            u.pd.u.namesptr = param.choicesText.c_str();
            break;
        case PF_Param_COLOR: u.cd.value = PF_Pixel{colourByte(v.w), colourByte(v.x), colourByte(v.y), colourByte(v.z)}; break;
        case PF_Param_POINT:
            // The host scales point values to the downsampled layer.
            u.td.x_value = toFixed(v.x * factorOf(context.factor));
            u.td.y_value = toFixed(v.y * factorOf(context.factor));
            break;
        case PF_Param_LAYER: {
            u.ld = PF_LayerDef{};
            const int id = layerIdAt(instance, position, frame);
            if (id != 0 && world != nullptr) {
                *world = std::make_unique<World>(
                    layerWorld(instance.layers.at(id), context.depth, context.factor, context.rowPaddingBytes));
                u.ld = (*world)->effectWorld();
            }
            break;
        }
        default: break;
    }
    return def;
}

PF_InteractCallbacks interactCallbacks() { return PF_InteractCallbacks{checkoutParam, checkinParam, addParam}; }

PF_UtilCallbacks* utilCallbacks() {
    static PF_UtilCallbacks table{newHandleCallback, lockHandle, unlockHandle, disposeHandleCallback};
    return &table;
}

PF_PreRenderCallbacks* preRenderCallbacks() {
    static PF_PreRenderCallbacks table{checkoutLayer, guidMixIn};
    return &table;
}

PF_SmartRenderCallbacks* smartRenderCallbacks() {
    static PF_SmartRenderCallbacks table{checkoutLayerPixels, checkinLayerPixels, checkoutOutput};
    return &table;
}

}  // namespace zarnet::standin::detail
