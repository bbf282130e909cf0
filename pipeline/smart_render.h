#pragma once
// PF_Cmd_SMART_RENDER: one output frame from the plan pre-render handed to
// the host. The host releases the plan through the function pre-render gave it.

#include "pipeline/frame_render.h"
#include "sdk/AE_EffectCB.h"
#include "sdk/AE_GeneralPlug.h"

namespace zarnet {

// What the user should learn of the frame goes into notice, when given.
PF_Err smartRender(const PF_InData& in_data, PF_OutData& out_data, PF_SmartRenderExtra& extra,
                   AEGP_PluginID aegpPluginId, FrameNotice* notice = nullptr);

}  // namespace zarnet
