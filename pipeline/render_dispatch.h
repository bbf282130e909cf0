#pragma once
// Shades the simulated dye into an output world's pixels (bloom, then the
// shading kernel), read back into outputData.

#include <cstdint>

#include "gpu/solver_context.h"
#include "pipeline/sim_settings.h"

namespace zarnet {

bool renderToOutput(SolverContext& ctx, void* outputData, int32_t width, int32_t height,
                    int32_t rowbytes, int32_t bpp, const SimSettings& settings);

}  // namespace zarnet
