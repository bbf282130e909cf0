#include "gpu/checkpoints.h"

#include <algorithm>
#include <new>

#include "gpu/cl_api.h"
#include "gpu/solver_context.h"

namespace zarnet {

namespace {

constexpr std::size_t MIB = std::size_t{1} << 20;

// The buffers a copy holds, in table order: the state ones, the fine dye
// by its dyeN x dyeN part.
bool inCopy(const BufferField& b) { return b.carried == Carried::state; }

// How much removing item k costs later scrubbing: the gap its neighbours
// would leave, set against how far it lies behind the newest step. A copy
// far back is worth less than one near where requests are arriving.
double removalCost(const std::vector<Checkpoint>& items, std::size_t k, int32_t newest) {
    const int32_t before = k > 0 ? items[k - 1].step : -1;
    const int32_t after = k + 1 < items.size() ? items[k + 1].step : newest + CHECKPOINT_INTERVAL;
    return double(after - before) / double(newest - items[k].step + CHECKPOINT_INTERVAL);
}

// Removes item k; its bytes go with the returned copy.
Checkpoint eraseAt(CheckpointStore& store, std::size_t k) {
    Checkpoint gone = std::move(store.items[k]);
    store.bytes -= gone.bytes;
    store.items.erase(store.items.begin() + std::ptrdiff_t(k));
    return gone;
}

// Inserts the copy in step order, then drops others, the ones that help
// least first, until the store is within its budget again. Returns the
// inserted copy and hands the block of the last one dropped to `freed`.
Checkpoint& insertWithinBudget(CheckpointStore& store, Checkpoint&& checkpoint, UninitialisedBytes& freed) {
    const int32_t added = checkpoint.step;
    const auto at = std::lower_bound(store.items.begin(), store.items.end(), added,
                                     [](const Checkpoint& c, int32_t step) { return c.step < step; });
    store.bytes += checkpoint.bytes;
    store.items.insert(at, std::move(checkpoint));
    const int32_t newest = store.items.back().step;
    while (store.bytes > store.budget) {
        std::size_t cheapest = store.items.size();
        for (std::size_t k = 0; k < store.items.size(); ++k) {
            if (store.items[k].step == added) continue;
            if (cheapest == store.items.size() ||
                removalCost(store.items, k, newest) < removalCost(store.items, cheapest, newest))
                cheapest = k;
        }
        freed = eraseAt(store, cheapest).data;
    }
    return *std::find_if(store.items.begin(), store.items.end(), [&](const Checkpoint& c) { return c.step == added; });
}

}  // namespace

std::size_t checkpointBudget(int32_t quality) {
    switch (quality) {
        case 2: return 256 * MIB;
        case 3:
        case 4: return 512 * MIB;
        default: return 128 * MIB;
    }
}

std::size_t checkpointBytes(int32_t gridN, int32_t dyeN) {
    std::size_t total = 0;
    for (const BufferField& b : SOLVER_BUFFERS) {
        if (inCopy(b)) total += cellPartBytes(b, gridN, dyeN);
    }
    return total;
}

bool captureCheckpoint(const SolverContext& ctx, int32_t step, Checkpoint& out) {
    const std::size_t bytes = checkpointBytes(ctx.gridN, ctx.dyeN);
    out.step = -1;
    out.bytes = 0;
    try {
        // Kept capacity serves again; new bytes are left as they are, the reads cover them all.
        out.data.clear();
        out.data.resize(bytes);
    } catch (const std::bad_alloc&) {
        out.data = UninitialisedBytes();
        return false;  // no copy this time; the run goes on without it
    }
    std::size_t offset = 0;
    for (const BufferField& b : SOLVER_BUFFERS) {
        if (!inCopy(b)) continue;
        const std::size_t part = cellPartBytes(b, ctx.gridN, ctx.dyeN);
        if (clApi().clEnqueueReadBuffer(ctx.queue, ctx.*b.field, CL_TRUE, 0, part, out.data.data() + offset, 0,
                                        nullptr, nullptr) != CL_SUCCESS)
            return false;
        offset += part;
    }
    out.step = step;
    out.dyeN = ctx.dyeN;
    out.bytes = bytes;
    return true;
}

bool keepCheckpoint(const SolverContext& ctx, CheckpointStore& store, int32_t step) {
    const std::size_t bytes = checkpointBytes(ctx.gridN, ctx.dyeN);
    if (bytes > store.budget || hasCheckpointAt(store, step)) return false;
    Checkpoint slot;
    slot.step = step;
    slot.bytes = bytes;
    UninitialisedBytes freed;
    Checkpoint& kept = insertWithinBudget(store, std::move(slot), freed);
    Checkpoint copy;
    copy.data = std::move(freed);
    if (captureCheckpoint(ctx, step, copy)) {
        kept = std::move(copy);  // the same bytes the slot holds room for
        return true;
    }
    // Nothing half-read stays: the slot goes, and the room it took is free again.
    dropCheckpointAt(store, step);
    return false;
}

bool restoreCheckpoint(SolverContext& ctx, const Checkpoint& checkpoint) {
    if (checkpoint.data.size() != checkpoint.bytes || checkpoint.bytes != checkpointBytes(ctx.gridN, checkpoint.dyeN) ||
        checkpoint.dyeN > ctx.fineEdge)
        return false;
    std::size_t offset = 0;
    for (const BufferField& b : SOLVER_BUFFERS) {
        if (!inCopy(b)) continue;
        const std::size_t part = cellPartBytes(b, ctx.gridN, checkpoint.dyeN);
        if (clApi().clEnqueueWriteBuffer(ctx.queue, ctx.*b.field, CL_TRUE, 0, part, checkpoint.data.data() + offset,
                                         0, nullptr, nullptr) != CL_SUCCESS)
            return false;
        offset += part;
    }
    ctx.dyeN = checkpoint.dyeN;
    return true;
}

bool hasCheckpointAt(const CheckpointStore& store, int32_t step) {
    return std::any_of(store.items.begin(), store.items.end(), [&](const Checkpoint& c) { return c.step == step; });
}

void addCheckpoint(CheckpointStore& store, Checkpoint&& checkpoint) {
    if (checkpoint.bytes > store.budget || hasCheckpointAt(store, checkpoint.step)) return;
    UninitialisedBytes freed;
    insertWithinBudget(store, std::move(checkpoint), freed);
}

const Checkpoint* latestCheckpoint(const CheckpointStore& store, int32_t step) {
    const Checkpoint* best = nullptr;
    for (const Checkpoint& c : store.items) {
        if (c.step <= step) best = &c;
    }
    return best;
}

void dropCheckpointAt(CheckpointStore& store, int32_t step) {
    for (std::size_t k = 0; k < store.items.size(); ++k) {
        if (store.items[k].step == step) {
            eraseAt(store, k);
            return;
        }
    }
}

void dropCheckpointsFrom(CheckpointStore& store, int32_t from) {
    while (!store.items.empty() && store.items.back().step >= from) eraseAt(store, store.items.size() - 1);
}

void dropAllCheckpoints(CheckpointStore& store) { dropCheckpointsFrom(store, -1); }

}  // namespace zarnet
