#pragma once
// Going on from the state the solver already holds. A request for frame K
// whose settings at step 0, dt, grid and maps equal those of the kept state,
// and whose emitters and per-step settings (gpu/control_tracks.h) agree with
// the kept ones on every step up to where it starts,
// starts from the kept state or the latest host copy at or before K;
// anything else clears and starts from step 0. Either way the steps that
// follow give the same bytes as a run from zero.

#include <cstdint>

#include "gpu/cl_status.h"
#include "gpu/control_tracks.h"
#include "gpu/emitter_steps.h"
#include "gpu/sim_history.h"
#include "gpu/sim_state_key.h"
#include "gpu/solver_context.h"
#include "gpu/stored_states.h"

namespace zarnet {

// Brings the device to the latest usable state at or before step `count`
// (cleared when there is none) and returns the first step still to run
// (count + 1 when none is), a state in the store counting when it saves
// more than CHECKPOINT_INTERVAL steps over the kept ones. The context holds
// no live state until finishRun; a failed clear is kept in status.
int32_t prepareRun(SolverContext& ctx, SimHistory& history, const SimStateKey& key, const SimSettings& settings,
                   const EmitterPaths& paths, const ControlTracks& tracks, int32_t count, ClStatus& status,
                   const StoredRun& stored = {});

// Records step i, run with these emitters and settings, and every CHECKPOINT_INTERVAL
// steps keeps a host copy of the state after it, and hands it to the store.
void noteStep(const SolverContext& ctx, SimHistory& history, int32_t i, const EmitterStep& emitters,
              const SimSettings& stepSettings, const StoredRun& stored = {});

// After a run stopped between steps, with the queue finished: the steps run
// so far are whole, so the device holds the state after `lastStep`.
void keepStoppedRun(SolverContext& ctx, int32_t lastStep);

// Waits for the queue; when it and every call of the run succeeded the device
// holds the state after `count`, else the history keeps nothing at all.
// Returns the run's first failing status or CL_SUCCESS. The store gets the
// state after `count` when it asked for that step.
cl_int finishRun(SolverContext& ctx, SimHistory& history, int32_t count, ClStatus& status,
                 const StoredRun& stored = {});

}  // namespace zarnet
