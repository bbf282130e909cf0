#include "gpu/stored_states.h"

#include <cstring>
#include <new>

#include "gpu/byte_hash.h"
#include "gpu/checkpoints.h"
#include "gpu/grid_edges.h"
#include "kernels/program_sections.h"

namespace zarnet {

namespace {

// Bumped when what the head or a record holds changes meaning.
constexpr uint32_t KEY_LAYOUT = 1;

void put(std::vector<uint8_t>& out, const void* data, std::size_t bytes) {
    const std::size_t at = out.size();
    out.resize(at + bytes);
    if (bytes > 0) std::memcpy(out.data() + at, data, bytes);
}
void putWord(std::vector<uint8_t>& out, uint64_t value) { put(out, &value, sizeof value); }

// The state buffers by name and cell size, in the order a copy holds them,
// and the program the steps run: a module that steps differently never
// takes another's states.
void putLayout(std::vector<uint8_t>& out) {
    putWord(out, KEY_LAYOUT);
    for (const BufferField& b : SOLVER_BUFFERS) {
        if (b.carried != Carried::state) continue;
        put(out, b.name, std::strlen(b.name) + 1);
        putWord(out, b.cellBytes);
        putWord(out, b.fine ? 1 : 0);
    }
    for (int k = 0; k < PROGRAM_SECTION_COUNT; ++k)
        putWord(out, hashBytes(PROGRAM_SECTIONS[k], PROGRAM_SECTION_LENGTHS[k]));
}

void putKey(std::vector<uint8_t>& out, const SimStateKey& key) {
    put(out, key.settings.data(), key.settings.size() * sizeof(uint32_t));
    putWord(out, key.dt);
    putWord(out, uint32_t(key.gridN));
    for (const MapIdentity* m : {&key.maps.edge, &key.maps.colour, &key.maps.collider}) putWord(out, m->hash);
}

// One step's record: its emitters and stepped settings.
constexpr std::size_t RECORD_BYTES = sizeof(EmitterStep) + sizeof(SteppedSettings);

void putRecord(uint8_t* out, const EmitterStep& e, const SteppedSettings& s) {
    std::memcpy(out, &e, sizeof e);
    std::memcpy(out + sizeof e, s.data(), sizeof(SteppedSettings));
}

// The identity after a step: the one before it and the step's record.
uint64_t chain(uint64_t before, const EmitterStep& e, const SteppedSettings& s) {
    uint8_t block[sizeof before + RECORD_BYTES];
    std::memcpy(block, &before, sizeof before);
    putRecord(block + sizeof before, e, s);
    return hashBytes(block, sizeof block);
}

bool known(const SimStateKey& key) { return key.maps.edge.known && key.maps.colour.known && key.maps.collider.known; }

// Records the request's steps up to `last` that the history lacks.
void recordSteps(SimHistory& h, const StoredRun& run, int32_t last) {
    for (int32_t i = int32_t(h.path.size()); i <= last; ++i) {
        const SimSettings s = settingsAtStep(*run.settings, run.tracks, i);
        h.path.push_back(emittersAt(s, run.paths, i));
        h.stepped.push_back(steppedSettings(s));
    }
}

}  // namespace

bool describeState(SimHistory& h, int32_t step, int32_t gridN, int32_t dyeN, std::vector<uint8_t>& key,
                   StateView& view) {
    if (!h.hasKey || !known(h.key) || step < 0 || std::size_t(step) >= h.path.size()) return false;
    try {
        if (h.storeHead.empty()) {
            putLayout(h.storeHead);
            putKey(h.storeHead, h.key);
        }
        // Identities are worked out once per step while the history holds it.
        uint64_t identity =
            h.identities.empty() ? hashBytes(h.storeHead.data(), h.storeHead.size()) : h.identities.back();
        for (std::size_t i = h.identities.size(); i <= std::size_t(step); ++i) {
            identity = chain(identity, h.path[i], h.stepped[i]);
            h.identities.push_back(identity);
        }
        const std::size_t records = std::size_t(step) + 1;
        key.resize(h.storeHead.size() + records * RECORD_BYTES);
        std::memcpy(key.data(), h.storeHead.data(), h.storeHead.size());
        for (std::size_t i = 0; i < records; ++i)
            putRecord(key.data() + h.storeHead.size() + i * RECORD_BYTES, h.path[i], h.stepped[i]);
    } catch (const std::bad_alloc&) {
        return false;  // without the store this request runs as it always did
    }
    view.identity = h.identities[std::size_t(step)];
    view.step = step;
    view.gridN = gridN;
    view.dyeN = dyeN;
    view.key = key.data();
    view.keyBytes = key.size();
    view.stateBytes = checkpointBytes(gridN, dyeN);
    return true;
}

int32_t resumeFromStore(SolverContext& ctx, SimHistory& h, const StoredRun& run, int32_t start, int32_t count) {
    if (!run.active() || count <= start + CHECKPOINT_INTERVAL) return start;
    try {
        recordSteps(h, run, count);
    } catch (const std::bad_alloc&) {
        return start;
    }
    std::vector<uint8_t> key;
    for (int32_t s = count; s > start + CHECKPOINT_INTERVAL; --s) {
        StateView view;
        if (!describeState(h, s, ctx.gridN, run.dyeN, key, view)) return start;
        if (!run.store->has(view)) continue;
        Checkpoint copy;
        try {
            copy.data.resize(view.stateBytes);
        } catch (const std::bad_alloc&) {
            return start;
        }
        if (run.store->load(view, copy.data.data()) != StateLoad::loaded) continue;
        copy.step = s;
        copy.dyeN = run.dyeN;
        copy.bytes = view.stateBytes;
        // A failed write leaves a state of neither kind: start over.
        if (!restoreCheckpoint(ctx, copy)) return -1;
        addCheckpoint(h.checkpoints, std::move(copy));
        return s;
    }
    return start;
}

void saveToStore(const SolverContext& ctx, SimHistory& h, const StoredRun& run, int32_t step) {
    if (!run.active()) return;
    std::vector<uint8_t> key;
    StateView view;
    if (!describeState(h, step, ctx.gridN, ctx.dyeN, key, view) || run.store->has(view)) return;
    if (const Checkpoint* c = latestCheckpoint(h.checkpoints, step); c && c->step == step && c->dyeN == ctx.dyeN) {
        run.store->save(view, c->data.data());
        return;
    }
    Checkpoint copy;
    if (captureCheckpoint(ctx, step, copy)) run.store->save(view, copy.data.data());
}

}  // namespace zarnet
