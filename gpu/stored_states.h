#pragma once
// Simulation states kept outside the process, in a store the hosting program
// offers (none in a real host). Each state is known by the bytes that decide
// it: a head (the layout of the state buffers, the kernel program text and
// the run's key: settings, dt, grid, layer maps) and one record per step
// taken (the emitters and the stepped settings of that step). The state
// after step s is decided by the head and records 0..s; its identity is a
// chained hash of them, and the store compares the bytes themselves, so two
// states whose identities collide are still told apart.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gpu/control_tracks.h"
#include "gpu/emitter_steps.h"
#include "gpu/sim_history.h"
#include "gpu/sim_state_key.h"
#include "gpu/solver_context.h"

namespace zarnet {

struct StateView {
    uint64_t identity = 0;
    int32_t step = -1;
    int32_t gridN = 0;
    int32_t dyeN = 0;
    const uint8_t* key = nullptr;
    std::size_t keyBytes = 0;
    std::size_t stateBytes = 0;
};

enum class StateLoad { absent, loaded, unusable };

// What the module asks of the store; the pipeline adapts the host's offer.
class StateStore {
public:
    virtual ~StateStore() = default;
    virtual bool has(const StateView& state) = 0;
    virtual StateLoad load(const StateView& state, void* bytes) = 0;
    virtual void save(const StateView& state, const void* bytes) = 0;
    // Also keep the state after this step; -1: none.
    virtual int32_t lastStep() const = 0;
};

// A request's use of the store: the store, the fine edge its steps run on,
// and what its steps run with (for steps the history has not recorded yet).
struct StoredRun {
    StateStore* store = nullptr;
    int32_t dyeN = 0;
    const SimSettings* settings = nullptr;
    EmitterPaths paths;
    ControlTracks tracks;
    bool active() const { return store != nullptr && settings != nullptr; }
};

// The state after `step` as the store sees it, from the history's records
// (which must reach that step); its key bytes go to `key`. False when the
// state cannot be told from another's (a layer map on the device is not
// known) or memory runs out.
bool describeState(SimHistory& history, int32_t step, int32_t gridN, int32_t dyeN, std::vector<uint8_t>& key,
                   StateView& view);

// Brings the device to the latest stored state after a step in
// (start + CHECKPOINT_INTERVAL, count], when there is one, and returns its
// step (else `start`). Nearer ones are left: the kept copies come every
// CHECKPOINT_INTERVAL steps, so frames in a row read the store once, at
// their first frame, and not a file every few frames from a shared folder.
// The history then records the steps up to it, and a host copy keeps it.
int32_t resumeFromStore(SolverContext& ctx, SimHistory& history, const StoredRun& run, int32_t start, int32_t count);

// Hands the state after `step`, which the device holds now, to the store
// unless it has it: from the host copy of that step when there is one.
void saveToStore(const SolverContext& ctx, SimHistory& history, const StoredRun& run, int32_t step);

}  // namespace zarnet
