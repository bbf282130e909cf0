#pragma once
// Host copies of the evolving state after some steps, so that a request for
// an earlier frame goes on from the nearest one instead of from zero. Kept
// within a byte budget that follows the quality; when a new copy would pass
// it, the copies that help least go first: far back or close to a neighbour.

#include <cstddef>
#include <cstdint>

#include "gpu/sim_history.h"
#include "gpu/solver_context.h"

namespace zarnet {

// Steps between two copies taken while stepping.
inline constexpr int32_t CHECKPOINT_INTERVAL = 4;

// Bytes of the copies at a quality (1 Standard ... 4 Extreme): room for
// several at every quality but Extreme, which fits one.
std::size_t checkpointBudget(int32_t quality);

// Bytes one copy takes at that fine-grid edge.
std::size_t checkpointBytes(int32_t gridN, int32_t dyeN);

// Blocking reads of the context's current state into out, whose block is
// reused when it is large enough (and is not zeroed first); false, with out
// holding no copy (bytes 0), when the memory or a read fails.
bool captureCheckpoint(const SolverContext& ctx, int32_t step, Checkpoint& out);
// Takes a copy of the state after `step` into the store, as addCheckpoint
// would add it, into the block of a copy it drops to make room when there is
// one: once the store is full a long run takes its copies without new
// memory. False, with the store as it was but for the copies dropped, when
// the copy is too large, already there, or cannot be taken.
bool keepCheckpoint(const SolverContext& ctx, CheckpointStore& store, int32_t step);
// Blocking writes into the context's current buffers, and its dyeN.
bool restoreCheckpoint(SolverContext& ctx, const Checkpoint& checkpoint);

bool hasCheckpointAt(const CheckpointStore& store, int32_t step);
// Adds in step order; drops others while the store is over its budget. A copy
// larger than the whole budget is not kept.
void addCheckpoint(CheckpointStore& store, Checkpoint&& checkpoint);
// The latest copy at or before `step`, or null.
const Checkpoint* latestCheckpoint(const CheckpointStore& store, int32_t step);
// Drops the copy of that step, if there is one.
void dropCheckpointAt(CheckpointStore& store, int32_t step);
// Drops the copies of step `from` and later.
void dropCheckpointsFrom(CheckpointStore& store, int32_t from);
void dropAllCheckpoints(CheckpointStore& store);

}  // namespace zarnet
