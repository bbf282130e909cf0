#pragma once
// What the solver context keeps beside its device state so that a request can
// go on from it: the identity of the maps on the device, the identity of the
// state (settings, dt, grid, maps) and the emitters of every step taken, the
// last step the device state holds, and host copies of earlier states.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gpu/sim_state_key.h"

namespace zarnet {

// Everything that carries from one step to the next: velocity, dye, the fine
// dye (its dyeN x dyeN part), age and pressure. The other buffers are
// rewritten in full before they are read within a step.
struct Checkpoint {
    int32_t step = -1;  // the state after this step
    int32_t dyeN = 0;
    std::size_t bytes = 0;
    std::vector<std::byte> data;
};

struct CheckpointStore {
    std::vector<Checkpoint> items;  // by step, ascending, one per step
    std::size_t bytes = 0;          // held by items
    std::size_t budget = 0;
};

struct SimHistory {
    DeviceMaps maps;                  // what the map buffers hold now
    bool hasKey = false;
    SimStateKey key;                  // what the kept state and the copies were stepped under
    std::vector<EmitterStep> path;    // the emitters of steps 0, 1, ... as stepped under key
    int32_t liveStep = -1;            // the device holds the state after this step; -1: none
    CheckpointStore checkpoints;
};

}  // namespace zarnet
