#pragma once
// A quality the device has room for: the fine dye pair is allocated for the
// quality in use, and a device that cannot hold it renders the frame at the
// largest quality below whose pair it can hold, rather than failing it.

#include <CL/cl.h>

#include <cstdint>

#include "gpu/sim_settings.h"
#include "gpu/solver_context.h"

namespace zarnet {

// What the device was found to have no room for, kept beside its context:
// the smallest fine edge it refused, 0 for none. A larger quality is not
// tried again, so frames after a fallback keep their state.
struct QualityRoom {
    int32_t refusedFineEdge = 0;
};

// Makes the context hold the fine pair of settings.quality; when memory runs
// short making or first using the pair (the device cannot hold it), tries
// each lower quality down to Standard and sets settings.quality to the first
// that fits. A quality whose grid the device refused once (as room
// records) is not tried again. CL_SUCCESS, or the last failing status (the
// quality then unchanged) when not even Standard fits or a call failed for
// another reason, among them the wait for work queued before the pair is
// replaced: that fails the frame alone, and the next tries the quality again.
cl_int fitQuality(SolverContext& ctx, QualityRoom& room, SimSettings& settings);

}  // namespace zarnet
