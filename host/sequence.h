#pragma once
// Per-instance sequence data: an 8-byte host handle holding the instance id.
// It holds no pointer, so the host may store it with the project unchanged.

#include "host/module_state.h"
#include "sdk/AE_Effect.h"

namespace zarnet {

inline constexpr A_u_longlong SEQUENCE_DATA_BYTES = sizeof(int64_t);

PF_Err sequenceSetup(const PF_InData& in_data, PF_OutData& out_data, ModuleState& state);
// A restored instance keeps its stored id; a missing handle, or one of
// another size, gets a new one.
PF_Err sequenceResetup(const PF_InData& in_data, PF_OutData& out_data, ModuleState& state);
PF_Err sequenceSetdown(const PF_InData& in_data, PF_OutData& out_data);

}  // namespace zarnet
