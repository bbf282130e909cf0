#pragma once
// Module set-up and set-down: declared flags, the solver context and the
// AEGP registration.

#include "host/module_state.h"
#include "sdk/AE_Effect.h"

namespace zarnet {

PF_Err globalSetup(const PF_InData& in_data, PF_OutData& out_data, ModuleState& state);
PF_Err globalSetdown();

}  // namespace zarnet
