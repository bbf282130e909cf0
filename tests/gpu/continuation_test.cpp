// Going on from the kept state, against a recorded runtime: how many steps a
// request runs, when it clears, restores a copy or starts over, and the
// copies' byte budget.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string_view>
#include <vector>

#include "gpu/checkpoints.h"
#include "gpu/simulate.h"
#include "tests/support/cl_recorder.h"

namespace zarnet::test {
namespace {

// The nine zeroing fills of clearBuffers, and the five writes of a restore.
constexpr std::size_t CLEAR_FILLS = 9;
constexpr std::size_t RESTORE_WRITES = 5;

// A path long enough for every request here: a slow move to the right.
std::vector<float> movingPath(int32_t pairs, float dx = 0.002f) {
    std::vector<float> path;
    for (int32_t i = 0; i < pairs; ++i) path.insert(path.end(), {0.3f + dx * float(i), 0.6f});
    return path;
}

class Continuation : public ::testing::Test {
protected:
    // What one request did: steps run (curl dispatches), zeroing fills,
    // buffer writes, reads.
    struct Run {
        std::size_t steps, fills, writes, reads;
        bool ok;
    };
    Run request(int32_t frame, const SimSettings& s, const std::vector<float>& path1,
                const std::vector<float>* path2 = nullptr) {
        recorder.dispatches.clear();
        recorder.fills.clear();
        recorder.writes.clear();
        recorder.reads.clear();
        const int32_t len = frame + 1;
        const cl_int status = simulate(ctx, history, frame, DT, s, path1.data(), path2 ? path2->data() : nullptr, len);
        return {recorder.of(kernels.zarnet_curl).size(), recorder.fills.size(), recorder.writes.size(),
                recorder.reads.size(), status == CL_SUCCESS};
    }
    // One emitter field of each step in the latest request, from the emission kernel's argument of that name.
    std::vector<float> stepped(std::string_view parameter) const {
        std::vector<float> values;
        for (const RecordedDispatch& d : recorder.of(kernels.zarnet_inject)) values.push_back(d.arg<float>(parameter));
        return values;
    }

    static constexpr float DT = 1.0f / 300.0f;
    ClRecorder recorder;
    SolverContext ctx = fakeReadyContext();
    SimHistory history;
    // The same fakes: ctx's own buffers are swapped by the steps.
    const SolverContext kernels = fakeReadyContext();
    SimSettings settings = [] {
        SimSettings s;
        s.quality = 1;
        s.simSpeed = 0.1f;
        s.turb_strength = 0.5f;
        s.cellLife = 2.0f;
        return s;
    }();
    const std::vector<float> path = movingPath(400);
};

TEST_F(Continuation, GoingOnFromFrameJToKRunsKMinusJSteps) {
    const Run first = request(5, settings, path);
    EXPECT_EQ(first.steps, 6u);
    EXPECT_EQ(first.fills, CLEAR_FILLS);
    for (auto [from, to] : {std::pair{5, 9}, {9, 10}, {10, 30}}) {
        const Run next = request(to, settings, path);
        EXPECT_EQ(next.steps, std::size_t(to - from)) << from << " -> " << to;
        EXPECT_EQ(next.fills + next.writes, 0u) << "neither a clear nor a restore";
        EXPECT_TRUE(next.ok);
    }
    // The steps run on from the kept emitters: the step after frame 30 is step 31.
    request(31, settings, path);
    EXPECT_EQ(stepped("srcX"), std::vector<float>{path[62]});
    const Run again = request(31, settings, path);
    EXPECT_EQ(again.steps, 0u) << "the same frame again only shades";
}

TEST_F(Continuation, AChangedSteppedControlClearsAndRunsFromZero) {
    request(12, settings, path);
    // Another quality also gets its own fine pair, zeroed when made: two fills more.
    struct Change {
        void (*apply)(SimSettings&);
        std::size_t fills;
    };
    for (const Change change : {Change{+[](SimSettings& s) { s.turb_strength = 0.6f; }, CLEAR_FILLS},
                                Change{+[](SimSettings& s) { s.quality = 2; }, CLEAR_FILLS + 2},
                                Change{+[](SimSettings& s) { s.windX = -0.0f; }, CLEAR_FILLS},
                                Change{+[](SimSettings& s) { s.hasCollider = true; }, CLEAR_FILLS}}) {
        SimSettings changed = settings;
        change.apply(changed);
        const Run run = request(12, changed, path);
        EXPECT_EQ(run.steps, 13u);
        EXPECT_EQ(run.fills, change.fills);
        request(12, settings, path);  // back to the start
    }
    recorder.dispatches.clear();
    recorder.fills.clear();
    simulate(ctx, history, 12, DT * 2.0f, settings, path.data(), nullptr, 13);
    EXPECT_EQ(recorder.of(kernels.zarnet_curl).size(), 13u) << "another dt starts over";
    EXPECT_EQ(recorder.fills.size(), CLEAR_FILLS);
}

TEST_F(Continuation, ShadingOnlyControlsGoOn) {
    request(8, settings, path);
    SimSettings look = settings;
    look.brightness = 2.0f;
    look.bloomIntensity = 0.5f;
    look.opacity = 0.3f;
    look.ssaaCount = 1;
    look.exposure = 1.0f;
    const Run run = request(9, look, path);
    EXPECT_EQ(run.steps, 1u);
    EXPECT_EQ(run.writes, 0u);
}

TEST_F(Continuation, AnEarlierFrameStartsFromTheLatestCopyAtOrBeforeIt) {
    request(20, settings, path);  // copies after steps 3, 7, 11, 15, 19
    const Run back = request(13, settings, path);
    EXPECT_EQ(back.steps, 2u) << "from the copy after step 11";
    EXPECT_EQ(back.writes, RESTORE_WRITES);
    EXPECT_EQ(stepped("srcX"), (std::vector<float>{path[24], path[26]}));
    const Run onExact = request(15, settings, path);
    EXPECT_EQ(onExact.steps, 0u) << "the copy after step 15 is the frame";
    EXPECT_EQ(onExact.writes, RESTORE_WRITES);
    const Run forward = request(18, settings, path);
    EXPECT_EQ(forward.steps, 3u) << "on from 15, the newer live state";
    EXPECT_EQ(forward.writes, 0u);
    const Run beforeAnyCopy = request(2, settings, path);
    EXPECT_EQ(beforeAnyCopy.steps, 3u);
    EXPECT_EQ(beforeAnyCopy.fills, CLEAR_FILLS);
}

// One frame back, as scrubbing steps: frame 9 after frame 10 is not the live
// state (it is past 9), so it comes from the copy after step 7 and runs steps
// 8 and 9 again, with their own emitters; frame 10 after it goes on from 9.
TEST_F(Continuation, OneFrameBackRestoresTheCopyBeforeIt) {
    request(10, settings, path);  // copies after steps 3 and 7
    const Run back = request(9, settings, path);
    EXPECT_EQ(back.steps, 2u);
    EXPECT_EQ(back.writes, RESTORE_WRITES);
    EXPECT_EQ(back.fills, 0u) << "restored, not cleared";
    EXPECT_EQ(stepped("srcX"), (std::vector<float>{path[16], path[18]}));
    EXPECT_TRUE(back.ok);
    const Run again = request(10, settings, path);
    EXPECT_EQ(again.steps, 1u);
    EXPECT_EQ(again.writes + again.fills, 0u);
    EXPECT_EQ(stepped("srcX"), std::vector<float>{path[20]});
}

TEST_F(Continuation, APathThatChangesOnlyAfterFrameKStillGoesOnToK) {
    settings.enablePoint2 = true;
    const std::vector<float> second = movingPath(400, -0.003f);
    std::vector<float> turned = second;  // the same until frame 10, then elsewhere
    for (std::size_t i = 2 * 11; i < turned.size(); i += 2) turned[i + 1] = 0.2f;
    request(24, settings, path, &second);

    const Run early = request(9, settings, path, &turned);
    EXPECT_EQ(early.steps, 2u) << "from the copy after step 7: the paths agree up to 10";
    EXPECT_EQ(early.writes, RESTORE_WRITES);
    // Past the turn the copies after step 11 and later are stale; the live
    // state after step 9 is not.
    const Run late = request(22, settings, path, &turned);
    EXPECT_EQ(late.steps, 13u);
    EXPECT_EQ(late.writes, 0u);
    const std::vector<float> y2 = stepped("srcY2");
    ASSERT_EQ(y2.size(), 13u);
    EXPECT_EQ(y2.front(), turned[2 * 10 + 1]);
    EXPECT_EQ(y2.back(), 0.2f) << "the second source on its new path";
    EXPECT_EQ(request(20, settings, path, &turned).steps, 1u) << "from the new copy after step 19";
    const Run original = request(14, settings, path, &second);
    EXPECT_EQ(original.steps, 7u) << "the first path again: from the copy after step 7";
    EXPECT_EQ(original.writes, RESTORE_WRITES);
}

TEST_F(Continuation, AChangedMapStartsOverAndAnIdenticalOneIsNotWrittenAgain) {
    std::vector<float> map(std::size_t(GRID_N) * GRID_N * 4, 0.0f);
    map[4 * (200 * GRID_N + 190)] = 1.0f;
    ctx.uploadEdgeMap(map.data());
    request(6, settings, path);
    recorder.writes.clear();
    ctx.uploadEdgeMap(map.data());
    EXPECT_TRUE(recorder.writes.empty()) << "the same map again is not written";
    EXPECT_EQ(request(7, settings, path).steps, 1u);

    map[4 * (200 * GRID_N + 190)] = -1.0f;  // only the sign differs
    ctx.uploadEdgeMap(map.data());
    const Run run = request(7, settings, path);
    EXPECT_EQ(run.steps, 8u);
    EXPECT_EQ(run.fills, CLEAR_FILLS);
}

TEST_F(Continuation, NegativeFrameClearsAndKeepsNoState) {
    request(4, settings, path);
    const Run none = request(-1, settings, path);
    EXPECT_EQ(none.steps, 0u);
    EXPECT_EQ(none.fills, CLEAR_FILLS);
    EXPECT_EQ(request(0, settings, path).fills, CLEAR_FILLS);
}

TEST_F(Continuation, AFailedRunKeepsNothing) {
    request(9, settings, path);
    recorder.finishError = CL_OUT_OF_RESOURCES;
    EXPECT_FALSE(request(12, settings, path).ok);
    recorder.finishError = CL_SUCCESS;
    const Run after = request(12, settings, path);
    EXPECT_EQ(after.steps, 13u) << "neither the state nor the copies of the failed run are used";
    EXPECT_EQ(after.fills, CLEAR_FILLS);
    EXPECT_TRUE(after.ok);
}

TEST_F(Continuation, CopiesStayWithinTheBudgetOverALongShuffledRun) {
    std::vector<int32_t> frames(240);
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = int32_t(i);
    std::shuffle(frames.begin(), frames.end(), std::mt19937(7));
    const std::size_t budget = checkpointBudget(settings.quality);
    const std::size_t one = checkpointBytes(GRID_N, 768);
    std::size_t most = 0;
    for (int32_t frame : frames) {
        request(frame, settings, path);
        const CheckpointStore& store = history.checkpoints;
        std::size_t held = 0;
        for (const Checkpoint& c : store.items) held += c.bytes;
        ASSERT_EQ(held, store.bytes);
        ASSERT_LE(store.bytes, budget) << "after frame " << frame;
        most = std::max(most, store.items.size());
    }
    EXPECT_EQ(most, budget / one) << "the budget is used, not left idle";
}

// The store on its own: what goes when it is full.
TEST(CheckpointStore, DropsCopiesFarBackBeforeTheOnesNearTheNewest) {
    CheckpointStore store;
    store.budget = 4;
    for (int32_t step = 3; step < 40; step += 4) {
        Checkpoint c;
        c.step = step;
        c.bytes = 1;
        addCheckpoint(store, std::move(c));
        EXPECT_LE(store.bytes, store.budget);
    }
    std::vector<int32_t> steps;
    for (const Checkpoint& c : store.items) steps.push_back(c.step);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps.back(), 39) << "the newest is kept";
    EXPECT_EQ(steps[2], 35) << "the one before it too";
    EXPECT_LT(steps.front(), 20) << "something far back stays";
    EXPECT_EQ(latestCheckpoint(store, 36)->step, 35);
    EXPECT_EQ(latestCheckpoint(store, steps.front() - 1), nullptr);
    dropCheckpointsFrom(store, 35);
    EXPECT_EQ(store.items.size(), 2u);
    EXPECT_EQ(store.bytes, 2u);
}

// Taking copies on a recorded runtime: once the store is full, a new copy
// goes into the block of the one it drops; a copy whose read fails is not kept.
TEST(CheckpointStore, OnceFullACopyIsReadIntoTheBlockOfTheOneItDrops) {
    ClRecorder recorder;
    const SolverContext ctx = fakeReadyContext();
    const std::size_t one = checkpointBytes(ctx.gridN, ctx.dyeN);
    CheckpointStore store;
    store.budget = 2 * one;
    const auto blocks = [&] {
        std::set<const std::byte*> held;
        for (const Checkpoint& c : store.items) held.insert(c.data.data());
        return held;
    };
    ASSERT_TRUE(keepCheckpoint(ctx, store, 3));
    ASSERT_TRUE(keepCheckpoint(ctx, store, 7));
    const std::set<const std::byte*> first = blocks();
    ASSERT_EQ(first.size(), 2u);
    for (int32_t step = 11; step < 40; step += 4) {
        SCOPED_TRACE(step);
        recorder.reads.clear();
        ASSERT_TRUE(keepCheckpoint(ctx, store, step));
        EXPECT_EQ(blocks(), first) << "no new memory once the store is full";
        EXPECT_EQ(store.items.back().step, step);
        EXPECT_EQ(store.items.back().data.size(), one);
        EXPECT_EQ(store.bytes, 2 * one);
        ASSERT_FALSE(recorder.reads.empty());
        EXPECT_EQ(recorder.reads.front().host, static_cast<const void*>(store.items.back().data.data()))
            << "read straight into the kept block";
    }

    recorder.failCall(ClCall::read, recorder.calls[int(ClCall::read)] + 1, CL_OUT_OF_RESOURCES);  // its second read
    EXPECT_FALSE(keepCheckpoint(ctx, store, 43));
    EXPECT_FALSE(hasCheckpointAt(store, 43)) << "a half-read copy is not kept";
    std::size_t held = 0;
    for (const Checkpoint& c : store.items) held += c.bytes;
    EXPECT_EQ(store.bytes, held);
    EXPECT_LE(store.bytes, store.budget);
}

}  // namespace
}  // namespace zarnet::test
