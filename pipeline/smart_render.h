#pragma once
// PF_Cmd_SMART_RENDER: one output frame from the plan pre-render handed to
// the host. The host releases the plan through the function pre-render gave it.

#include "sdk/AE_EffectCB.h"
#include "sdk/AE_GeneralPlug.h"

namespace zarnet {

PF_Err smartRender(const PF_InData& in_data, PF_OutData& out_data, PF_SmartRenderExtra& extra,
                   AEGP_PluginID aegpPluginId);

}  // namespace zarnet
