#pragma once
// Positions of the controls, by name. Position 0 is the host's input layer;
// the declared order of the control table (gpu/controls.h) fixes the rest.

#include <cstdint>

#include "gpu/controls.h"

namespace zarnet {

inline constexpr int32_t PARAM_COUNT = CONTROL_COUNT + 1;  // the input layer and the controls

#define ZARNET_CONTROL_POSITION(NAME, ROW) POS_##NAME,
enum ParamPosition : int32_t {
    POS_INPUT = 0,
    ZARNET_CONTROLS(ZARNET_CONTROL_POSITION)
};
#undef ZARNET_CONTROL_POSITION

static_assert(POS_QUALITY == 77 && POS_VORTICITY == 33 && PARAM_COUNT == 79, "positions are what projects hold");

}  // namespace zarnet
