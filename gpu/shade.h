#pragma once
// Shades the simulated dye into an output world's pixels (bloom, then the
// shading kernel), read back into outputData.

#include <cstdint>

#include "gpu/sim_settings.h"
#include "gpu/solver_context.h"

namespace zarnet {

// Bytes per pixel of a world, measured from its row bytes against its width
// (4 for 8-bit, 8 for 16-bit, 16 for float ARGB); 0 for a world without width.
int32_t worldBytesPerPixel(int32_t rowbytes, int32_t width);

// False, with nothing queued, when the context is not ready, the output is
// missing or too small for the pixels, or its GPU copy cannot be created.
bool renderToOutput(SolverContext& ctx, void* outputData, int32_t width, int32_t height,
                    int32_t rowbytes, int32_t bpp, const SimSettings& settings);

}  // namespace zarnet
