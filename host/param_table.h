#pragma once
// The effect's controls, in declaration order. Code addresses a control by
// its position (0 is the host's input layer); projects store its value by ID.

#include "sdk/AE_Effect.h"

namespace zarnet {

// Declares every row in order; the first failing add_param ends it.
PF_Err paramsSetup(const PF_InData& in_data, PF_OutData& out_data);

}  // namespace zarnet
