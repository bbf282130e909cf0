#include "gpu/continue_simulation.h"

#include <algorithm>

#include "gpu/checkpoints.h"
#include "gpu/cl_api.h"

namespace zarnet {

namespace {

void startHistory(SimHistory& h, const SimStateKey& key, int32_t quality) {
    dropAllCheckpoints(h.checkpoints);
    h.checkpoints.budget = checkpointBudget(quality);
    h.path.clear();
    h.stepped.clear();
    h.storeHead.clear();
    h.identities.clear();
    h.key = key;
    h.hasKey = true;
}

// The first step, up to `count`, whose emitters differ from the kept ones;
// the kept record and the copies from there on are dropped.
int32_t agreeingSteps(SimHistory& h, const SimSettings& settings, const EmitterPaths& paths,
                      const ControlTracks& tracks, int32_t count) {
    const int32_t last = std::min<int64_t>(count, int64_t(h.path.size()) - 1);
    const auto agrees = [&](int32_t i) {
        const SimSettings s = settingsAtStep(settings, tracks, i);
        return sameEmitters(h.path[std::size_t(i)], emittersAt(s, paths, i)) &&
               h.stepped[std::size_t(i)] == steppedSettings(s);
    };
    int32_t agree = 0;
    while (agree <= last && agrees(agree)) ++agree;
    if (agree <= last) {
        h.path.resize(std::size_t(agree));
        h.stepped.resize(std::size_t(agree));
        if (h.identities.size() > std::size_t(agree)) h.identities.resize(std::size_t(agree));
        dropCheckpointsFrom(h.checkpoints, agree);
    }
    return agree;
}

}  // namespace

int32_t prepareRun(SolverContext& ctx, SimHistory& h, const SimStateKey& key, const SimSettings& settings,
                   const EmitterPaths& paths, const ControlTracks& tracks, int32_t count, ClStatus& status,
                   const StoredRun& stored) {
    int32_t live = ctx.liveStep;
    ctx.liveStep = -1;  // the steps about to run change it
    if (!h.hasKey || !sameStateKey(h.key, key)) {
        startHistory(h, key, settings.quality);
        live = -1;
    }
    // Only states after steps below `agree` (hence at most `count`) still hold.
    const int32_t agree = agreeingSteps(h, settings, paths, tracks, count);
    int32_t start = live < agree ? live : -1;
    if (const Checkpoint* c = latestCheckpoint(h.checkpoints, agree - 1); c && c->step > start) {
        // A failed write leaves a state of neither kind: start over.
        start = restoreCheckpoint(ctx, *c) ? c->step : -1;
    }
    start = resumeFromStore(ctx, h, stored, start, count);
    if (start < 0) status.check(ctx.clearBuffers());
    return start + 1;
}

void noteStep(const SolverContext& ctx, SimHistory& h, int32_t i, const EmitterStep& emitters,
              const SimSettings& stepSettings, const StoredRun& stored) {
    if (std::size_t(i) == h.path.size()) {
        h.path.push_back(emitters);
        h.stepped.push_back(steppedSettings(stepSettings));
    }
    if ((i + 1) % CHECKPOINT_INTERVAL != 0) return;
    if (!hasCheckpointAt(h.checkpoints, i)) keepCheckpoint(ctx, h.checkpoints, i);
    saveToStore(ctx, h, stored, i);
}

void keepStoppedRun(SolverContext& ctx, int32_t lastStep) { ctx.liveStep = lastStep; }

cl_int finishRun(SolverContext& ctx, SimHistory& history, int32_t count, ClStatus& status,
                 const StoredRun& stored) {
    if (!status.check(clApi().clFinish(ctx.queue)) || !status.ok()) {
        // Copies taken during a failed run may hold its faults: keep nothing.
        dropAllCheckpoints(history.checkpoints);
        history.hasKey = false;
        return status.first();
    }
    ctx.liveStep = count;
    if (stored.active() && count >= 0 && count == stored.store->lastStep()) saveToStore(ctx, history, stored, count);
    return CL_SUCCESS;
}

}  // namespace zarnet
