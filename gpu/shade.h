#pragma once
// Shades the simulated dye into an output world's pixels (bloom, then the
// shading kernel), read back into outputData.

#include <CL/cl.h>

#include <cstdint>

#include "gpu/sim_settings.h"
#include "gpu/solver_context.h"

namespace zarnet {

// Bytes per pixel of a world, measured from its row bytes against its width
// (4 for 8-bit, 8 for 16-bit, 16 for float ARGB); 0 for a world without width.
int32_t worldBytesPerPixel(int32_t rowbytes, int32_t width);

// CL_SUCCESS, or the first failing OpenCL status; then outputData may hold
// a partial read. With nothing queued: CL_INVALID_CONTEXT when the context
// is not ready, CL_INVALID_VALUE when the output is missing or too small for
// the pixels, the creation's status when its GPU copy cannot be made.
cl_int renderToOutput(SolverContext& ctx, void* outputData, int32_t width, int32_t height,
                      int32_t rowbytes, int32_t bpp, const SimSettings& settings);

}  // namespace zarnet
