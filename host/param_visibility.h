#pragma once
// Shows the second source's controls only while it is enabled and never shows
// the simulation-speed slider, through the hidden flag of each parameter stream.

#include "sdk/AE_Effect.h"
#include "sdk/AE_GeneralPlug.h"

namespace zarnet {

PF_Err updateParamVisibility(const PF_InData& in_data, PF_ParamDef* params[], AEGP_PluginID aegpPluginId);

}  // namespace zarnet
