#pragma once
// The effect's controls, in declaration order. Code addresses a control by
// its position (0 is the host's input layer); projects store its value by ID.

#include <cstdint>
#include <string>

#include "sdk/AE_Effect.h"

namespace zarnet {

// The record that declares the control at position (1 to PARAM_COUNT - 1),
// holding its default as its value.
PF_ParamDef declaredParam(int32_t position);

// The Quality control's name for a quality (1 Standard ... 4 Extreme); the
// number itself for one outside the list.
std::string qualityName(int32_t quality);

// Declares every row in order; the first failing add_param ends it.
PF_Err paramsSetup(const PF_InData& in_data, PF_OutData& out_data);

}  // namespace zarnet
