// The module's single exported function: dispatches each host command to its
// handler and is the one place where exceptions stop.

#include <new>

#include "effect_export.h"
#include "host/about.h"
#include "host/frame_notice.h"
#include "host/global_setup.h"
#include "host/module_state.h"
#include "host/param_table.h"
#include "host/param_visibility.h"
#include "host/sequence.h"
#include "pipeline/param_positions.h"
#include "pipeline/pre_render.h"
#include "pipeline/premiere_render.h"
#include "pipeline/smart_render.h"
#include "sdk/AE_EffectCB.h"

namespace zarnet {
namespace {

constexpr PF_OutFlags REFRESH_FLAGS = PF_OutFlag_FORCE_RERENDER | PF_OutFlag_REFRESH_UI;
static_assert(REFRESH_FLAGS == 0x420000);

// Answers a change to a supervised control. Visibility depends on the second-source checkbox
// alone, so other controls skip that work, but each change asks for a new render and a refreshed
// panel.
PF_Err userChangedParam(const PF_InData& in_data, PF_OutData& out_data, PF_ParamDef* params[],
                        const PF_UserChangedParamExtra* extra, const ModuleState& state) {
    // The returned status is dropped, so a refusal there does not stop the refresh request below.
    if (extra && extra->param_index == POS_ENABLE_POINT2) updateParamVisibility(in_data, params, state.aegpPluginId);
    // Added with OR so that flags already set in out_data survive.
    out_data.out_flags |= REFRESH_FLAGS;
    return PF_Err_NONE;
}

// Picks the handler for one command. The meaning of extra depends on cmd, and being a void pointer
// it gives no type check: each cast must match the structure the host sends with that command.
PF_Err dispatch(PF_Cmd cmd, PF_InData& in_data, PF_OutData& out_data, PF_ParamDef* params[], PF_LayerDef* output,
                void* extra) {
    ModuleState& state = moduleState();
    switch (cmd) {
    case PF_Cmd_ABOUT:
        return about(out_data);
    case PF_Cmd_GLOBAL_SETUP:
        return globalSetup(in_data, out_data, state);
    case PF_Cmd_GLOBAL_SETDOWN:
        return globalSetdown();
    case PF_Cmd_PARAMS_SETUP:
        return paramsSetup(in_data, out_data);
    case PF_Cmd_SEQUENCE_SETUP:
        return sequenceSetup(in_data, out_data, state);
    case PF_Cmd_SEQUENCE_RESETUP:
        return sequenceResetup(in_data, out_data, state);
    case PF_Cmd_SEQUENCE_SETDOWN:
        return sequenceSetdown(in_data, out_data);
    case PF_Cmd_USER_CHANGED_PARAM:
        return userChangedParam(in_data, out_data, params, static_cast<const PF_UserChangedParamExtra*>(extra),
                                state);
    case PF_Cmd_UPDATE_PARAMS_UI:
        return updateParamVisibility(in_data, params, state.aegpPluginId);
    case PF_Cmd_SMART_PRE_RENDER:
        // The handler takes a reference, so a null extra has to be turned away before the cast is
        // dereferenced.
        if (!extra) return PF_Err_BAD_CALLBACK_PARAM;
        return preRender(in_data, out_data, *static_cast<PF_PreRenderExtra*>(extra));
    case PF_Cmd_SMART_RENDER: {
        if (!extra) return PF_Err_BAD_CALLBACK_PARAM;
        // Lives for this one frame: the render fills it in and tellFrameNotice reads it
        // afterwards, so threads rendering at once do not share it.
        FrameNotice notice;
        const PF_Err err =
            smartRender(in_data, out_data, *static_cast<PF_SmartRenderExtra*>(extra), state.aegpPluginId, &notice);
        // Called even when err is set, because a set-up failure is reported from the notice
        // whatever the status. The render's own status is still what the host gets.
        tellFrameNotice(notice, err, out_data, state);
        return err;
    }
    case PF_Cmd_RENDER: {
        // After Effects renders through the smart-render commands; Premiere Pro only through this one.
        if (in_data.appl_id != PF_APPL_ID_PREMIERE) return PF_Err_NONE;
        FrameNotice notice;
        const PF_Err err = renderFromParams(in_data, params, output, &notice);
        tellFrameNotice(notice, err, out_data, state);
        return err;
    }
    // Commands without a handler count as success, so the host may send others without seeing an
    // error.
    default:
        return PF_Err_NONE;
    }
}

}  // namespace
}  // namespace zarnet

extern "C" ZARNET_EXPORT PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                          PF_LayerDef* output, void* extra) {
    // Checked ahead of the try block because dispatch takes both as references.
    if (!in_data || !out_data) return PF_Err_BAD_CALLBACK_PARAM;
    try {
        return zarnet::dispatch(cmd, *in_data, *out_data, params, output, extra);
    } catch (PF_Err err) {
        // Code below may throw a host status directly; it reaches the host unchanged.
        return err;
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        // Whatever else is thrown ends here as a general failure, since an exception must not
        // cross the C boundary into the host.
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}
