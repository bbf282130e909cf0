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

uint64_t chain(uint64_t before, const uint8_t* record, std::size_t bytes) {
    std::vector<uint8_t> block(sizeof before + bytes);
    std::memcpy(block.data(), &before, sizeof before);
    std::memcpy(block.data() + sizeof before, record, bytes);
    return hashBytes(block.data(), block.size());
}

}  // namespace

StateIdentities::StateIdentities(const SimStateKey& key, const SimSettings& settings, const EmitterPaths& paths,
                                 const ControlTracks& tracks, int32_t count) {
    if (!key.maps.edge.known || !key.maps.colour.known || !key.maps.collider.known || count < 0) return;
    try {
        putLayout(bytes_);
        putKey(bytes_, key);
        headBytes_ = bytes_.size();
        recordBytes_ = sizeof(EmitterStep) + sizeof(SteppedSettings);
        bytes_.reserve(headBytes_ + std::size_t(count + 1) * recordBytes_);
        emitters_.reserve(std::size_t(count) + 1);
        stepped_.reserve(std::size_t(count) + 1);
        identities_.reserve(std::size_t(count) + 1);
        uint64_t identity = hashBytes(bytes_.data(), headBytes_);
        for (int32_t i = 0; i <= count; ++i) {
            const SimSettings s = settingsAtStep(settings, tracks, i);
            emitters_.push_back(emittersAt(s, paths, i));
            stepped_.push_back(steppedSettings(s));
            const std::size_t at = bytes_.size();
            put(bytes_, &emitters_.back(), sizeof(EmitterStep));
            put(bytes_, stepped_.back().data(), sizeof(SteppedSettings));
            identity = chain(identity, bytes_.data() + at, recordBytes_);
            identities_.push_back(identity);
        }
        usable_ = true;
    } catch (const std::bad_alloc&) {
        usable_ = false;  // without the store this request runs as it always did
    }
}

StateView StateIdentities::view(int32_t step, int32_t gridN, int32_t dyeN) const {
    StateView v;
    v.identity = identities_[std::size_t(step)];
    v.step = step;
    v.gridN = gridN;
    v.dyeN = dyeN;
    v.key = bytes_.data();
    v.keyBytes = headBytes_ + std::size_t(step + 1) * recordBytes_;
    v.stateBytes = checkpointBytes(gridN, dyeN);
    return v;
}

int32_t resumeFromStore(SolverContext& ctx, SimHistory& h, const StoredRun& run, int32_t start, int32_t count) {
    if (!run.active()) return start;
    const int32_t dyeN = run.dyeN;
    for (int32_t s = count; s > start + CHECKPOINT_INTERVAL; --s) {
        const StateView view = run.ids->view(s, ctx.gridN, dyeN);
        if (!run.store->has(view)) continue;
        Checkpoint copy;
        try {
            copy.data.resize(view.stateBytes);
        } catch (const std::bad_alloc&) {
            return start;
        }
        if (run.store->load(view, copy.data.data()) != StateLoad::loaded) continue;
        copy.step = s;
        copy.dyeN = dyeN;
        copy.bytes = view.stateBytes;
        // A failed write leaves a state of neither kind: start over.
        if (!restoreCheckpoint(ctx, copy)) return -1;
        // The history is the request's up to here, so later requests go on from it.
        for (int32_t i = int32_t(h.path.size()); i <= s; ++i) {
            h.path.push_back(run.ids->emitters(i));
            h.stepped.push_back(run.ids->stepped(i));
        }
        addCheckpoint(h.checkpoints, std::move(copy));
        return s;
    }
    return start;
}

void saveToStore(const SolverContext& ctx, const SimHistory& h, const StoredRun& run, int32_t step) {
    if (!run.active()) return;
    const StateView view = run.ids->view(step, ctx.gridN, ctx.dyeN);
    if (run.store->has(view)) return;
    if (const Checkpoint* c = latestCheckpoint(h.checkpoints, step); c && c->step == step && c->dyeN == ctx.dyeN) {
        run.store->save(view, c->data.data());
        return;
    }
    Checkpoint copy;
    if (captureCheckpoint(ctx, step, copy)) run.store->save(view, copy.data.data());
}

}  // namespace zarnet
