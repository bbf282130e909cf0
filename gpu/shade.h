#pragma once
// Shades the simulated dye into an output world's pixels (bloom, then the
// shading kernel) through a device buffer over outputData itself: a device
// that shares the host's memory shades the pixels in place.

#include <CL/cl.h>

#include <cstdint>

#include "gpu/sim_settings.h"
#include "gpu/solver_context.h"

namespace zarnet {

// Bytes per pixel of a world, measured from its row bytes against its width
// (4 for 8-bit, 8 for 16-bit, 16 for float ARGB); 0 for a world without width.
int32_t worldBytesPerPixel(int32_t rowbytes, int32_t width);

// CL_SUCCESS, or the first failing OpenCL status; no pass runs after a
// failed one, and outputData is left as it was unless the shading itself,
// the read-back or the wait failed (then it may hold part of the frame).
// With nothing queued: CL_INVALID_CONTEXT when the context is not ready,
// CL_INVALID_VALUE when the output is missing or too small for the pixels,
// the creation's status when the device buffer over it cannot be made.
cl_int renderToOutput(SolverContext& ctx, void* outputData, int32_t width, int32_t height,
                      int32_t rowbytes, int32_t bpp, const SimSettings& settings);

}  // namespace zarnet
