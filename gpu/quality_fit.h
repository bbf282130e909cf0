#pragma once
// A quality the device has room for: the fine dye pair is allocated for the
// quality in use, and a device that cannot hold it renders the frame at the
// largest quality below whose pair it can hold, rather than failing it.

#include <CL/cl.h>

#include "gpu/sim_settings.h"
#include "gpu/solver_context.h"

namespace zarnet {

// True for the statuses that say device or host memory ran out.
bool isMemoryShortage(cl_int status);

// Makes the context hold the fine pair of settings.quality; when memory runs
// short making or first using the pair (the device cannot hold it), tries
// each lower quality down to Standard and sets settings.quality to the first
// that fits. A quality whose grid the device refused once is not tried again
// while the context lives. CL_SUCCESS, or the last failing status (the
// quality then unchanged) when not even Standard fits or a call failed for
// another reason, among them the wait for work queued before the pair is
// replaced: that fails the frame alone, and the next tries the quality again.
cl_int fitQuality(SolverContext& ctx, SimSettings& settings);

}  // namespace zarnet
