#pragma once
// What the host keeps beside the solver context so that a request can go on
// from an earlier one: the identity of the run (settings, dt, grid, maps) and
// the emitters of every step taken, and host copies of earlier states. Which
// step the device itself holds, and which maps, the context records.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gpu/emitter_steps.h"
#include "gpu/sim_state_key.h"
#include "gpu/uninitialised_bytes.h"

namespace zarnet {

// Everything that carries from one step to the next: the buffers the solver
// context's buffer table marks as state (the fine dye by its dyeN x dyeN
// part). The other buffers are rewritten in full before they are read within
// a step.
struct Checkpoint {
    int32_t step = -1;  // the state after this step
    int32_t dyeN = 0;
    std::size_t bytes = 0;
    UninitialisedBytes data;  // a new copy is read over it whole
};

struct CheckpointStore {
    std::vector<Checkpoint> items;  // by step, ascending, one per step
    std::size_t bytes = 0;          // held by items
    std::size_t budget = 0;
};

struct SimHistory {
    bool hasKey = false;
    SimStateKey key;                  // what the kept state and the copies were stepped under
    std::vector<EmitterStep> path;    // the emitters of steps 0, 1, ... as stepped under key
    std::vector<SteppedSettings> stepped;  // the stepped settings of steps 0, 1, ...
    CheckpointStore checkpoints;
    // For a state store (gpu/stored_states.h): the head of the deciding
    // bytes under key (empty until needed), and the identities of the
    // states after steps 0, 1, ... as far as worked out (never beyond path).
    std::vector<uint8_t> storeHead;
    std::vector<uint64_t> identities;
};

}  // namespace zarnet
