#pragma once
// The simulation driver: the state after frame `count`, stepped along the
// emitter paths from zero or from a kept state (on the device, or a host copy
// in the history) that a run from zero would have passed through; waits
// once, or, with an abort check, after each step and asks it before the next.

#include <CL/cl.h>

#include <cstdint>
#include <functional>

#include "gpu/control_tracks.h"
#include "gpu/sim_history.h"
#include "gpu/sim_settings.h"
#include "gpu/solver_context.h"
#include "gpu/stored_states.h"

namespace zarnet {

// Told the steps done and the steps this run needs, and asked whether to
// stop the frame (the user cancelled it): before each step, and once more
// with done == total after the last, when the answer no longer matters.
// Empty: the frame always runs to its end.
using AbortCheck = std::function<bool(int64_t done, int64_t total)>;

// What simulate returns when the abort check stopped it between two steps;
// OpenCL statuses are 0 or negative, so it is never taken for one.
inline constexpr cl_int SIMULATION_ABORTED = 1;

// CL_SUCCESS, or the first failing OpenCL status (the buffers then hold no
// usable frame and nothing is kept); CL_INVALID_CONTEXT, with nothing done,
// when the context is not ready; SIMULATION_ABORTED when the abort check
// asked to stop (the state after the last step run is kept). With an abort
// check the device finishes each step before the check is asked, so a
// request is seen within one step, not after the whole run, and the counts
// told are steps the device has finished. A run that needs no step is told
// nothing. With tracks, step i runs with the tracked controls' values at i
// and the run is kept under the settings of step 0. With a store, the run
// may start from a state in it, and hands it the states it keeps copies of
// (and the one the store asks for last); the bytes stepped are the same.
cl_int simulate(SolverContext& ctx, SimHistory& history, int32_t count, float dt, const SimSettings& settings,
                const float* path1, const float* path2, int32_t pathLen, const AbortCheck& abort = {},
                const ControlTracks& tracks = {}, StateStore* store = nullptr);

}  // namespace zarnet
