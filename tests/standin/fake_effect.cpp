// A small effect module for the stand-in's own tests: declares one control
// of each kind, reports what it receives through its cache identity, copies
// its input into its output, and misbehaves on request.

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "AE_EffectCB.h"
#include "AE_GeneralPlug.h"
#include "tests/standin/fake_effect.h"

namespace {

using namespace zarnet::standin::fake;

// Misbehaviour bits, zero for an effect that behaves. It is a plain variable without a lock, so it
// may change only while no command runs on another thread.
unsigned MODE_MASK = 0;
Placement PLACEMENT{};  // the last frame's, under PLACEMENT_MUTEX: frames may render on several threads
std::mutex PLACEMENT_MUTEX;
// Zero doubles as "not registered": updateUi and queryPlacement return at once on it, so neither
// asks for a suite in a host that gave no id.
AEGP_PluginID PLUGIN_ID = 0;

bool misbehaves(Misbehaviour m) { return (MODE_MASK & m) != 0; }

// A control's position is the order of its add call, counted from 1 because the input layer holds
// position 0. The blocks must stay in the order of the position constants in the header, since the
// rest of the code checks parameters out by position.
void addParams(PF_InData* in, PF_OutData* out) {
    auto add = [&](PF_ParamDef def) { in->inter.add_param(in->effect_ref, -1, &def); };
    PF_ParamDef def{};
    def.param_type = PF_Param_FLOAT_SLIDER;
    std::strcpy(def.name_do_not_use_directly, "Amount");
    def.uu.id = AMOUNT;
    def.u.fs_d.valid_max = def.u.fs_d.slider_max = 100;
    def.u.fs_d.dephault = 10;
    add(def);
    // Starting from zero matters because u is a union: slider fields left in it would be read as
    // fields of the next kind.
    def = PF_ParamDef{};
    def.param_type = PF_Param_LAYER;
    std::strcpy(def.name_do_not_use_directly, "Source");
    def.uu.id = SOURCE;
    add(def);
    def = PF_ParamDef{};
    def.param_type = PF_Param_POINT;
    std::strcpy(def.name_do_not_use_directly, "Center");
    def.uu.id = CENTER;
    // Point defaults are percentages of the layer in 16.16 fixed point, so 25 << 16 = 1638400
    // stands for 25 %.
    def.u.td.x_dephault = 25 << 16;
    def.u.td.y_dephault = 50 << 16;
    add(def);
    def = PF_ParamDef{};
    def.param_type = PF_Param_ANGLE;
    std::strcpy(def.name_do_not_use_directly, "Angle");
    def.uu.id = ANGLE;
    def.u.ad.dephault = 90 << 16;
    add(def);
    def = PF_ParamDef{};
    def.param_type = PF_Param_CHECKBOX;
    std::strcpy(def.name_do_not_use_directly, "Enable");
    def.uu.id = ENABLE;
    def.flags = PF_ParamFlag_SUPERVISE;
    def.u.bd.u.nameptr = "";
    add(def);
    def = PF_ParamDef{};
    def.param_type = PF_Param_POPUP;
    std::strcpy(def.name_do_not_use_directly, "Mode");
    def.uu.id = 7;
    def.u.pd.num_choices = 3;
    def.u.pd.dephault = 2;
    def.u.pd.u.namesptr = "One|Two|Three";
    add(def);
    def = PF_ParamDef{};
    def.param_type = PF_Param_COLOR;
    std::strcpy(def.name_do_not_use_directly, "Tint");
    def.uu.id = 6;
    def.u.cd.dephault = PF_Pixel{255, 255, 50, 150};
    add(def);
    out->num_params = PARAM_COUNT;
}

// Succeeds even where registration is impossible: in Premiere, without a basic suite or without
// the Utility suite. PLUGIN_ID then stays 0 and the effect renders without AEGP.
PF_Err globalSetup(PF_InData* in, PF_OutData* out) {
    out->out_flags = PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_SEND_UPDATE_PARAMS_UI;
    out->out_flags2 = PF_OutFlag2_SUPPORTS_SMART_RENDER | PF_OutFlag2_FLOAT_COLOR_AWARE;
    // Set-up can run more than once in a process, and an id from an earlier run must not survive
    // the early returns below.
    PLUGIN_ID = 0;
    if (in->appl_id == PF_APPL_ID_PREMIERE || in->pica_basicP == nullptr) return PF_Err_NONE;
    const void* suite = nullptr;
    if (in->pica_basicP->AcquireSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion6, &suite) != kSPNoError) {
        return PF_Err_NONE;
    }
    static_cast<const AEGP_UtilitySuite6*>(suite)->AEGP_RegisterWithAEGP(nullptr, "Fake", &PLUGIN_ID);
    if (!misbehaves(SUITE_UNRELEASED)) in->pica_basicP->ReleaseSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion6);
    return PF_Err_NONE;
}

// The fake never looks at the eight bytes; what counts is the handle's life, which runs from here
// through out->sequence_data to sequenceSetdown.
PF_Err sequenceSetup(PF_InData* in, PF_OutData* out) {
    PF_Handle handle = in->utils->host_new_handle(8);
    if (handle == nullptr) return PF_Err_OUT_OF_MEMORY;
    if (misbehaves(LEAK_HANDLE)) in->utils->host_new_handle(16);
    out->sequence_data = handle;
    return PF_Err_NONE;
}

PF_Err sequenceSetdown(PF_InData* in, PF_OutData* out) {
    // The handle is null when an instance was restored without stored data. Under
    // KEEP_SEQUENCE_DATA the pointer is still cleared below, while the handle stays allocated.
    if (in->sequence_data != nullptr && !misbehaves(KEEP_SEQUENCE_DATA)) in->utils->host_dispose_handle(in->sequence_data);
    out->sequence_data = nullptr;
    return PF_Err_NONE;
}

// Hides Mode while Enable is off, through the AEGP suites.
PF_Err updateUi(PF_InData* in, PF_ParamDef* params[]) {
    if (PLUGIN_ID == 0) return PF_Err_NONE;
    SPBasicSuite* basic = in->pica_basicP;
    const void *pf = nullptr, *effectSuite = nullptr, *stream = nullptr, *dynamic = nullptr;
    // The version numbers must match the structs the pointers are cast to, since the function
    // table can differ between versions: here stream suite 7 goes with AEGP_StreamSuite2, in
    // queryPlacement 11 goes with AEGP_StreamSuite6.
    if (basic->AcquireSuite(kAEGPPFInterfaceSuite, 1, &pf) != kSPNoError ||
        basic->AcquireSuite(kAEGPEffectSuite, 4, &effectSuite) != kSPNoError ||
        basic->AcquireSuite(kAEGPStreamSuite, 7, &stream) != kSPNoError ||
        basic->AcquireSuite(kAEGPDynamicStreamSuite, 2, &dynamic) != kSPNoError) {
        return PF_Err_BAD_CALLBACK_PARAM;  // (a real effect would release what it got)
    }
    AEGP_EffectRefH effect = nullptr;
    static_cast<const AEGP_PFInterfaceSuite1*>(pf)->AEGP_GetNewEffectForEffect(PLUGIN_ID, in->effect_ref, &effect);
    AEGP_StreamRefH streamH = nullptr;
    static_cast<const AEGP_StreamSuite2*>(stream)->AEGP_GetNewEffectStreamByIndex(PLUGIN_ID, effect, MODE, &streamH);
    static_cast<const AEGP_DynamicStreamSuite2*>(dynamic)->AEGP_SetDynamicStreamFlag(
        streamH, AEGP_DynStreamFlag_HIDDEN, false, params[ENABLE]->u.bd.value == 0);
    // The effect is disposed and the suites are released even when the stream is leaked, so the
    // stream is the one thing left over.
    if (!misbehaves(STREAM_LEAK)) static_cast<const AEGP_StreamSuite2*>(stream)->AEGP_DisposeStream(streamH);
    static_cast<const AEGP_EffectSuite4*>(effectSuite)->AEGP_DisposeEffect(effect);
    basic->ReleaseSuite(kAEGPPFInterfaceSuite, 1);
    basic->ReleaseSuite(kAEGPEffectSuite, 4);
    basic->ReleaseSuite(kAEGPStreamSuite, 7);
    basic->ReleaseSuite(kAEGPDynamicStreamSuite, 2);
    return PF_Err_NONE;
}

void deletePlan(void* data) { std::free(data); }

// Declares the two layers that smartRender will ask pixels of, under checkout ids 0 and SOURCE,
// then reads the parameters and mixes what it received into the frame's identity as one Probe.
PF_Err preRender(PF_InData* in, PF_PreRenderExtra* extra) {
    PF_CheckoutResult input{}, source{};
    extra->cb->checkout_layer(in->effect_ref, 0, 0, &extra->input->output_request, in->current_time, in->time_step,
                              in->time_scale, &input);
    PF_RenderRequest wide = extra->input->output_request;
    // The output request is replaced by a much larger one, so that sourceRect reports the layer's
    // own extent and not the part of it inside the output.
    wide.rect = PF_LRect{-8192, -8192, 8192, 8192};
    // Probe is packed and zeroed, so no padding bytes hold stray values and equal inputs give
    // equal identity bytes.
    Probe probe{};
    probe.sourceErr = extra->cb->checkout_layer(in->effect_ref, SOURCE, SOURCE, &wide, in->current_time, in->time_step,
                                                in->time_scale, &source);
    probe.sourceRefWidth = source.ref_width;
    std::memcpy(probe.sourceRect, &source.result_rect, sizeof probe.sourceRect);
    std::memcpy(probe.inputRect, &input.result_rect, sizeof probe.inputRect);
    extra->output->result_rect = input.result_rect;
    extra->output->max_result_rect = input.max_result_rect;

    // Pairs a successful checkout with an immediate check-in; a failed one is not checked in. The
    // value is used afterwards from the caller's own def.
    auto read = [&](int position, PF_ParamDef& def) {
        def = PF_ParamDef{};
        PF_Err err = in->inter.checkout_param(in->effect_ref, position, in->current_time, in->time_step,
                                              in->time_scale, &def);
        if (err == PF_Err_NONE) in->inter.checkin_param(in->effect_ref, &def);
        return err;
    };
    if (misbehaves(NO_CHECKIN)) {
        // Static, so that the definition outlives the call while its checkout stays open. The read
        // of Amount below still balances its own checkout, which leaves one open per pre-render.
        static PF_ParamDef kept;
        in->inter.checkout_param(in->effect_ref, AMOUNT, in->current_time, in->time_step, in->time_scale, &kept);
    }
    PF_ParamDef def;
    // Amount's error is the one that ends the frame. Nothing has been allocated by then, so the
    // early return leaves the host no data to release.
    if (PF_Err err = read(AMOUNT, def)) return err;
    probe.amount = def.u.fs_d.value;
    read(CENTER, def);
    probe.centerX = def.u.td.x_value;
    probe.centerY = def.u.td.y_value;
    read(ANGLE, def);
    probe.angle = def.u.ad.value;
    read(ENABLE, def);
    probe.enable = def.u.bd.value;
    read(MODE, def);
    probe.mode = def.u.pd.value;
    read(TINT, def);
    std::memcpy(probe.tint, &def.u.cd.value, 4);
    probe.currentTime = in->current_time;
    probe.timeStep = in->time_step;
    probe.timeScale = static_cast<std::int32_t>(in->time_scale);
    extra->cb->GuidMixInPtr(in->effect_ref, sizeof probe, &probe);
    // Reads the sequence data as the real effect does, while other frames may too.
    if (in->sequence_data != nullptr && in->utils->host_lock_handle(in->sequence_data) != nullptr)
        in->utils->host_unlock_handle(in->sequence_data);

    // The sixteen bytes carry no data. They pass to the host, which releases them through
    // deletePlan; under NO_DELETE_FUNC smartRender frees them at its end instead, so a frame that
    // is only pre-rendered leaks them.
    extra->output->pre_render_data = std::malloc(16);
    if (!misbehaves(NO_DELETE_FUNC)) extra->output->delete_pre_render_data_func = deletePlan;
    return PF_Err_NONE;
}

// Where the Source layer sits, the way the real effect asks the host.
void queryPlacement(PF_InData* in, Placement& out) {
    out = Placement{};
    if (PLUGIN_ID == 0) return;
    SPBasicSuite* basic = in->pica_basicP;
    const void *pfv = nullptr, *effectv = nullptr, *streamv = nullptr, *layerv = nullptr;
    basic->AcquireSuite(kAEGPPFInterfaceSuite, 1, &pfv);
    basic->AcquireSuite(kAEGPEffectSuite, 4, &effectv);
    basic->AcquireSuite(kAEGPStreamSuite, 11, &streamv);
    basic->AcquireSuite(kAEGPLayerSuite, 14, &layerv);
    auto pf = static_cast<const AEGP_PFInterfaceSuite1*>(pfv);
    auto streams = static_cast<const AEGP_StreamSuite6*>(streamv);
    auto layers = static_cast<const AEGP_LayerSuite8*>(layerv);
    AEGP_EffectRefH effect = nullptr;
    AEGP_StreamRefH stream = nullptr;
    pf->AEGP_GetNewEffectForEffect(PLUGIN_ID, in->effect_ref, &effect);
    streams->AEGP_GetNewEffectStreamByIndex(PLUGIN_ID, effect, SOURCE, &stream);
    A_Time t{};
    pf->AEGP_ConvertEffectToCompTime(in->effect_ref, in->current_time, in->time_scale, &t);
    out.compTime = t.value;
    out.compScale = static_cast<int>(t.scale);
    AEGP_StreamValue2 value{};
    streams->AEGP_GetNewStreamValue(PLUGIN_ID, stream, AEGP_LTimeMode_CompTime, &t, false, &value);
    out.layerId = value.val.layer_id;
    AEGP_LayerH self = nullptr, chosen = nullptr;
    AEGP_CompH comp = nullptr;
    pf->AEGP_GetEffectLayer(in->effect_ref, &self);
    layers->AEGP_GetLayerParentComp(self, &comp);
    // Layer id 0 names no layer; the lookup then yields none and the block is skipped, with
    // queried left at 0 and layerId still reported.
    if (layers->AEGP_GetLayerFromLayerID(comp, out.layerId, &chosen) == A_Err_NONE && chosen != nullptr) {
        const AEGP_LayerStream which[3] = {AEGP_LayerStream_POSITION, AEGP_LayerStream_SCALE,
                                           AEGP_LayerStream_ANCHORPOINT};
        double* into[3] = {out.position, out.scale, out.anchor};
        for (int i = 0; i < 3; ++i) {
            AEGP_StreamVal2 v{};
            streams->AEGP_GetLayerStreamValue(chosen, which[i], AEGP_LTimeMode_CompTime, &t, false, &v, nullptr);
            into[i][0] = v.two_d.x;
            into[i][1] = v.two_d.y;
        }
        out.objectType = -1;
        layers->AEGP_GetLayerObjectType(chosen, &out.objectType);
        out.queried = 1;
    }
    streams->AEGP_DisposeStreamValue(&value);
    streams->AEGP_DisposeStream(stream);
    static_cast<const AEGP_EffectSuite4*>(effectv)->AEGP_DisposeEffect(effect);
    basic->ReleaseSuite(kAEGPPFInterfaceSuite, 1);
    basic->ReleaseSuite(kAEGPEffectSuite, 4);
    basic->ReleaseSuite(kAEGPStreamSuite, 11);
    basic->ReleaseSuite(kAEGPLayerSuite, 14);
}

// Copies raw rows without conversion, so both worlds must have the same pixel size. The smaller
// stride and height limit the copy; it starts at the top left corner of both, and output pixels
// beyond the source keep what they held.
void copyWorld(const PF_EffectWorld& from, PF_EffectWorld& to) {
    const A_long bytes = to.rowbytes < from.rowbytes ? to.rowbytes : from.rowbytes;
    for (A_long y = 0; y < to.height && y < from.height; ++y) {
        std::memcpy(reinterpret_cast<char*>(to.data) + y * to.rowbytes,
                    reinterpret_cast<const char*>(from.data) + y * from.rowbytes, static_cast<std::size_t>(bytes));
    }
}

// Copies the source layer when one is set, else the input, into the output.
PF_Err smartRender(PF_InData* in, PF_SmartRenderExtra* extra) {
    PF_EffectWorld *input = nullptr, *source = nullptr, *output = nullptr;
    if (PF_Err err = extra->cb->checkout_layer_pixels(in->effect_ref, 0, &input)) return err;
    if (PF_Err err = extra->cb->checkout_output(in->effect_ref, &output)) return err;
    extra->cb->checkout_layer_pixels(in->effect_ref, SOURCE, &source);
    // The host is queried into a local first, and the lock covers just the assignment. Threads do
    // not wait for each other's queries, and PLACEMENT holds one frame's result whole.
    Placement placement;
    queryPlacement(in, placement);
    {
        const std::lock_guard<std::mutex> lock(PLACEMENT_MUTEX);
        PLACEMENT = placement;
    }
    // The user may have cancelled: then nothing is written. One unit of
    // work: half of it shown before the check, all of it after the copy.
    PF_Err err = PF_PROGRESS(in, 1, 2);
    // Asked only if the progress call did not cancel already, so a cancelling progress answer
    // costs no abort call.
    if (!err) err = PF_ABORT(in);
    if (err) {
        extra->cb->checkin_layer_pixels(in->effect_ref, SOURCE);
        return err;
    }
    if (misbehaves(UNDECLARED_CHECKOUT)) {
        PF_EffectWorld* other = nullptr;
        extra->cb->checkout_layer_pixels(in->effect_ref, 7, &other);
    }
    const PF_EffectWorld* from = source != nullptr ? source : input;
    if (from != nullptr && output != nullptr) copyWorld(*from, *output);
    // The answer is ignored because the pixels are already written.
    PF_PROGRESS(in, 2, 2);
    extra->cb->checkin_layer_pixels(in->effect_ref, SOURCE);
    if (misbehaves(NO_DELETE_FUNC)) std::free(extra->input->pre_render_data);
    return PF_Err_NONE;
}

// Serves hosts without smart rendering: the worlds arrive in the parameter array itself, with the
// input at position 0. A layer without data means none is chosen, as a null source does in
// smartRender.
PF_Err render(PF_ParamDef* params[], PF_LayerDef* output) {
    const PF_EffectWorld& source = params[SOURCE]->u.ld.data != nullptr ? params[SOURCE]->u.ld : params[0]->u.ld;
    if (source.data != nullptr) copyWorld(source, *output);
    return PF_Err_NONE;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void fakeEffectSetMode(unsigned mode) { MODE_MASK = mode; }
// Hands out the live variable, not a copy, and the reader does not take PLACEMENT_MUTEX, so read
// it when no frame is rendering.
extern "C" __attribute__((visibility("default"))) const Placement* fakeEffectPlacement() { return &PLACEMENT; }

// The type behind extra depends on cmd, so the casts hold only under their own case. Commands
// without a case succeed and do nothing.
extern "C" __attribute__((visibility("default"))) PF_Err EffectMain(PF_Cmd cmd, PF_InData* in, PF_OutData* out,
                                                                   PF_ParamDef* params[], PF_LayerDef* output,
                                                                   void* extra) {
    switch (cmd) {
        case PF_Cmd_ABOUT: std::strcpy(out->return_msg, "Fake effect"); return PF_Err_NONE;
        case PF_Cmd_GLOBAL_SETUP: return globalSetup(in, out);
        case PF_Cmd_PARAMS_SETUP: addParams(in, out); return PF_Err_NONE;
        case PF_Cmd_SEQUENCE_SETUP: return sequenceSetup(in, out);
        case PF_Cmd_SEQUENCE_SETDOWN: return sequenceSetdown(in, out);
        case PF_Cmd_UPDATE_PARAMS_UI: return updateUi(in, params);
        case PF_Cmd_SMART_PRE_RENDER:
            if (misbehaves(REPLACE_SEQUENCE_DATA)) out->sequence_data = nullptr;
            return preRender(in, static_cast<PF_PreRenderExtra*>(extra));
        case PF_Cmd_SMART_RENDER: return smartRender(in, static_cast<PF_SmartRenderExtra*>(extra));
        case PF_Cmd_RENDER: return render(params, output);
        default: return PF_Err_NONE;
    }
}

// A second entry point, for a property list that names it instead of
// EffectMain: it tells itself apart in its about text.
extern "C" __attribute__((visibility("default"))) PF_Err OtherMain(PF_Cmd cmd, PF_InData* in, PF_OutData* out,
                                                                  PF_ParamDef* params[], PF_LayerDef* output,
                                                                  void* extra) {
    if (cmd == PF_Cmd_ABOUT) {
        std::strcpy(out->return_msg, "Fake effect, other entry");
        return PF_Err_NONE;
    }
    return EffectMain(cmd, in, out, params, output, extra);
}
