#include "host/param_visibility.h"

#include "pipeline/param_positions.h"
#include "pipeline/suite_access.h"

namespace zarnet {
namespace {

struct VisibilitySuites {
    explicit VisibilitySuites(const SPBasicSuite* basic)
        : pfInterface(basic, kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1),
          effect(basic, kAEGPEffectSuite, kAEGPEffectSuiteVersion4),
          stream(basic, kAEGPStreamSuite, kAEGPStreamSuiteVersion2),
          dynamicStream(basic, kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion2) {}
    HostSuite<AEGP_PFInterfaceSuite1> pfInterface;
    HostSuite<AEGP_EffectSuite4> effect;
    HostSuite<AEGP_StreamSuite2> stream;
    HostSuite<AEGP_DynamicStreamSuite2> dynamicStream;
};

void setStreamHidden(VisibilitySuites& suites, AEGP_PluginID pluginId, AEGP_EffectRefH effect,
                     int32_t position, bool hide) {
    AEGP_StreamRefH stream = nullptr;
    if (suites.stream->AEGP_GetNewEffectStreamByIndex(pluginId, effect, position, &stream) != A_Err_NONE ||
        !stream)
        return;
    // Not undoable: the flags are re-applied on every refresh and stay out of the undo history.
    HostObjectGuard disposeStream([&] { suites.stream->AEGP_DisposeStream(stream); });
    suites.dynamicStream->AEGP_SetDynamicStreamFlag(stream, AEGP_DynStreamFlag_HIDDEN, false, hide);
    disposeStream.release();
}

struct StreamVisibility {
    int32_t position;
    bool hidden;
};

// The hidden state of each managed control, in the order it is applied.
struct VisibilityPlan {
    StreamVisibility items[4];
};

VisibilityPlan visibilityPlan(bool secondSourceEnabled) {
    const bool hide = !secondSourceEnabled;
    return {{{POS_SOURCE_POINT2, hide},
             {POS_ROTATION2, hide},
             {POS_SECOND_COLOR_GROUP, hide},
             {POS_SIM_SPEED, true}}};
}

}  // namespace

PF_Err updateParamVisibility(const PF_InData& in_data, PF_ParamDef* params[], AEGP_PluginID aegpPluginId) {
    // Premiere Pro has no AEGP suites: every control stays visible there.
    if (in_data.appl_id == PF_APPL_ID_PREMIERE || aegpPluginId == 0) return PF_Err_NONE;
    const bool enabled = params && params[POS_ENABLE_POINT2] && params[POS_ENABLE_POINT2]->u.bd.value != 0;

    VisibilitySuites suites(in_data.pica_basicP);
    // Every suite first: a missing one must fail before there is an effect
    // handle to dispose (with the effect suite itself missing, it could not be).
    suites.effect.get();
    suites.stream.get();
    suites.dynamicStream.get();
    AEGP_EffectRefH effect = nullptr;
    if (suites.pfInterface->AEGP_GetNewEffectForEffect(aegpPluginId, in_data.effect_ref, &effect) !=
            A_Err_NONE ||
        !effect)
        return PF_Err_NONE;
    HostObjectGuard disposeEffect([&] { suites.effect->AEGP_DisposeEffect(effect); });
    for (const StreamVisibility& item : visibilityPlan(enabled).items)
        setStreamHidden(suites, aegpPluginId, effect, item.position, item.hidden);
    disposeEffect.release();
    return PF_Err_NONE;
}

}  // namespace zarnet
