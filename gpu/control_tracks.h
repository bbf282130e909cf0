#pragma once
// Controls the simulation reads each step, sampled at every step's own time
// (Animated Controls 2): the values of the controls that change over the
// run, and the settings a step runs with.

#include <cstdint>

#include "gpu/controls.h"
#include "gpu/sim_settings.h"

namespace zarnet {

// Step i's words are words[i * stride ...]: for each tracked control in
// order, its fields' bit patterns (gpu/controls.h). Steps past len - 1 take
// the last row. No tracks: every step runs with the frame's settings.
struct ControlTracks {
    const uint32_t* words = nullptr;
    int32_t stride = 0;
    int32_t len = 0;
    const int16_t* positions = nullptr;  // the tracked controls' positions
    int32_t count = 0;
};

// The settings step i runs with: the frame's, with the tracked controls' values at step i.
SimSettings settingsAtStep(const SimSettings& settings, const ControlTracks& tracks, int32_t i);

}  // namespace zarnet
