#pragma once
// The About box text: name, version and description.

#include "sdk/AE_Effect.h"

namespace zarnet {

// Writes the text, cut to fit, into out_data's message buffer.
PF_Err about(PF_OutData& out_data);

}  // namespace zarnet
