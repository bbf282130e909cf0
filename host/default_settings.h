#pragma once
// The settings a fresh instance renders with, derived from the declared
// controls: every default converted as pre-render converts it and completed
// as smart render completes it at full resolution.

#include <cstdint>

#include "gpu/sim_settings.h"

namespace zarnet {

// The source points are placed on an output (and layer) of this size.
SimSettings defaultSimSettings(int32_t layerWidth = 960, int32_t layerHeight = 540);

}  // namespace zarnet
