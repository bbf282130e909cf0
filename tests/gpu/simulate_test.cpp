// The simulate-from-zero driver: emitter placement along the paths, the
// clearing, the step count and the single wait, against a recorded runtime.

#include <gtest/gtest.h>

#include <vector>

#include "gpu/emitter_steps.h"
#include "gpu/simulate.h"
#include "tests/support/cl_recorder.h"

namespace zarnet::test {
namespace {

// Checks followPath by itself, then simulate() through the emitter arguments recorded for each
// emission dispatch. Positions start in the settings, are replaced by path points where there are
// any, and reach the kernel together with a velocity taken from the last move. The context and
// SimHistory carry the simulated state from one simulate() call to the next, so a later run can go
// on where the former ended. RecordingAbort samples the recorder at every abort check, which shows
// how steps, waits and progress counts line up.
struct Emitter {
    float x, y, vx, vy;
};

// followPath changes position and velocity in place, so it works on a copy and the caller's start
// can be reused. An empty vector is passed as an explicit null, since its data() need not be null.
Emitter follow(const std::vector<float>& path, int32_t pathLen, int32_t frame, Emitter start) {
    Emitter e = start;
    followPath(path.empty() ? nullptr : path.data(), pathLen, frame, e.x, e.y, e.vx, e.vy);
    return e;
}

TEST(FollowPath, MovesAlongThePathWithTheVelocityOfEachMove) {
    // Points are x, y pairs, so six floats make a path length of 3. The last two points are equal,
    // which gives a frame at rest.
    const std::vector<float> path = {0.5f, 0.5f, 0.51f, 0.48f, 0.51f, 0.48f};
    // The velocity of 9 stands for a leftover from an earlier frame; a result of 0 proves it was
    // overwritten and not just left alone.
    const Emitter start{0.1f, 0.2f, 9.0f, 9.0f};
    const Emitter first = follow(path, 3, 0, start);
    EXPECT_EQ(first.x, 0.5f);
    EXPECT_EQ(first.y, 0.5f);
    EXPECT_EQ(first.vx, 0.0f) << "frame 0 has no previous point";
    EXPECT_EQ(first.vy, 0.0f);
    const Emitter moving = follow(path, 3, 1, start);
    EXPECT_EQ(moving.x, 0.51f);
    // Velocity is the move in normalised units times 384: 0.01 gives about 3.84 here, and -0.02
    // gives about -7.68 on the other axis.
    EXPECT_FLOAT_EQ(moving.vx, (0.51f - 0.5f) * 384.0f);
    EXPECT_FLOAT_EQ(moving.vy, (0.48f - 0.5f) * 384.0f);
    const Emitter resting = follow(path, 3, 2, start);
    EXPECT_EQ(resting.vx, 0.0f);
    EXPECT_EQ(resting.vy, 0.0f);
}

TEST(FollowPath, MovesUpToTheEpsilonCountAsStandingStill) {
    const float step = PATH_MOVE_EPSILON;  // exactly representable difference from 0
    const std::vector<float> atEpsilon = {0.0f, 0.3f, step, 0.3f};
    EXPECT_EQ(follow(atEpsilon, 2, 1, {}).vx, 0.0f);
    // The two axes add up to 0.0006, a distance that counts as a move in the last case, so
    // standing still here shows that the sum of the axes is not what is compared.
    const std::vector<float> diagonal = {0.0f, 0.0f, 0.0003f, 0.0003f};  // length 0.000424
    EXPECT_EQ(follow(diagonal, 2, 1, {}).vx, 0.0f);
    const std::vector<float> beyond = {0.0f, 0.3f, 0.0006f, 0.3f};
    EXPECT_FLOAT_EQ(follow(beyond, 2, 1, {}).vx, 0.0006f * 384.0f);
}

TEST(FollowPath, PastTheEndOrWithoutPathTheEmitterKeepsItsPlaceAndStops) {
    const std::vector<float> path = {0.2f, 0.3f, 0.4f, 0.5f};
    const Emitter last{0.4f, 0.5f, 7.0f, 7.0f};
    // Frame 5 lies beyond the two points, so the path must not be indexed; the position passed in
    // is kept and only the velocity is cleared.
    const Emitter after = follow(path, 2, 5, last);
    EXPECT_EQ(after.x, 0.4f);
    EXPECT_EQ(after.y, 0.5f);
    EXPECT_EQ(after.vx, 0.0f);
    EXPECT_EQ(after.vy, 0.0f);
    const Emitter noLength = follow(path, 0, 0, {0.7f, 0.8f, 1.0f, 1.0f});
    EXPECT_EQ(noLength.x, 0.7f);
    EXPECT_EQ(noLength.vx, 0.0f);
    // A null path with a length of 5 must not be read: the length alone does not make a path.
    const Emitter noPath = follow({}, 5, 1, {0.7f, 0.8f, 1.0f, 1.0f});
    EXPECT_EQ(noPath.x, 0.7f);
    EXPECT_EQ(noPath.y, 0.8f);
    EXPECT_EQ(noPath.vy, 0.0f);
}

// Reads the emitter fields each step handed to the emission kernel.
struct StepEmitters {
    float time;
    Emitter one, two;
};

class Driver : public ::testing::Test {
protected:
    // Gives one entry per emission dispatch in recorded order, so entry i belongs to step i as
    // long as a step dispatches that kernel once.
    std::vector<StepEmitters> emitters() const {
        std::vector<StepEmitters> out;
        for (const RecordedDispatch& d : recorder.of(kernels.zarnet_inject)) {
            out.push_back({d.arg<float>("time"),
                           {d.arg<float>("srcX"), d.arg<float>("srcY"), d.arg<float>("forceDirX"),
                            d.arg<float>("forceDirY")},
                           {d.arg<float>("srcX2"), d.arg<float>("srcY2"), d.arg<float>("forceDir2X"),
                            d.arg<float>("forceDir2Y")}});
        }
        return out;
    }
    // The nine zeroing fills of clearBuffers.
    static constexpr std::size_t CLEAR_FILLS = 9;

    ClRecorder recorder;
    SolverContext ctx = fakeReadyContext();
    SimHistory history;
    // The same fakes: ctx's own buffers are swapped by the steps.
    const SolverContext kernels = fakeReadyContext();
    // The four coordinates all differ, so a swapped axis or point shows up in the tests.
    SimSettings settings = [] {
        SimSettings s;
        s.srcX = 0.25f;
        s.srcY = 0.75f;
        s.srcX2 = 0.6f;
        s.srcY2 = 0.65f;
        s.quality = 1;
        return s;
    }();
};

TEST_F(Driver, ClearsStepsEveryFrameAndWaitsOnce) {
    const float dt = 1.0f / 30.0f;
    // The frame argument is the index of the last frame, not a count: 3 runs frames 0 to 3, four
    // steps.
    EXPECT_EQ(simulate(ctx, history, 3, dt, settings, nullptr, nullptr, 0), CL_SUCCESS);
    EXPECT_EQ(recorder.fills.size(), CLEAR_FILLS);
    EXPECT_EQ(recorder.of(kernels.zarnet_curl).size(), 4u);
    // Without an abort check the steps are queued back to back and waited for once at the end.
    EXPECT_EQ(recorder.finishes, 1);
    const std::vector<StepEmitters> steps = emitters();
    ASSERT_EQ(steps.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(steps[i].time, float(i) * dt) << "frame index times dt, not a running sum";
        EXPECT_EQ(steps[i].one.x, 0.25f) << "no path: the settings' position";
        EXPECT_EQ(steps[i].one.vx, 0.0f);
    }
}

// Answers each check, stopping from check `stopAt` on (1-based; 0 never),
// and notes the steps dispatched, the waits made and the counts told when each came.
struct RecordingAbort {
    // A snapshot taken inside the check, since the recorder's totals after the run could not show
    // the order of steps and waits.
    struct Seen {
        std::size_t dispatched;
        int finishes;
        int64_t done, total;
    };
    // A reference, because the counts have to be read live at each check; the recorder must
    // outlive this object.
    const ClRecorder& recorder;
    cl_kernel stepKernel;
    int stopAt = 0;
    std::vector<Seen> seen{};

    AbortCheck check() {
        // The lambda holds this object's address, so the object must stay in place while
        // simulate() runs. The check is noted before it is answered, so the one that stops the run
        // is counted too: with stopAt 3 the third call returns true and three are seen.
        return [this](int64_t done, int64_t total) {
            seen.push_back({recorder.of(stepKernel).size(), recorder.finishes, done, total});
            return stopAt > 0 && int(seen.size()) >= stopAt;
        };
    }
};

TEST_F(Driver, AbortCheckIsAskedBeforeEachStepOnceTheDeviceFinishedTheLastOne) {
    RecordingAbort abort{recorder, kernels.zarnet_curl};
    EXPECT_EQ(simulate(ctx, history, 3, 0.1f, settings, nullptr, nullptr, 0, abort.check()), CL_SUCCESS);
    ASSERT_EQ(abort.seen.size(), 5u) << "before each of the 4 steps, and once when all are done";
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(abort.seen[i].dispatched, i);
        // One wait comes before the first check, when no step has run, and one follows each step,
        // so i steps done means i + 1 waits.
        EXPECT_EQ(abort.seen[i].finishes, int(i) + 1) << "the device finished the steps counted as done";
        EXPECT_EQ(abort.seen[i].done, int64_t(i));
        EXPECT_EQ(abort.seen[i].total, 4);
    }
    EXPECT_EQ(recorder.of(kernels.zarnet_curl).size(), 4u);
}

// The run after frame 3 goes on from there: only the new steps are counted.
TEST_F(Driver, AbortCheckCountsTheStepsOfThisRunOnly) {
    ASSERT_EQ(simulate(ctx, history, 3, 0.1f, settings, nullptr, nullptr, 0), CL_SUCCESS);
    RecordingAbort abort{recorder, kernels.zarnet_curl};
    // Same history, step length and settings as the run before, so only frames 4 and 5 remain and
    // the total is 2, not 6.
    EXPECT_EQ(simulate(ctx, history, 5, 0.1f, settings, nullptr, nullptr, 0, abort.check()), CL_SUCCESS);
    std::vector<std::pair<int64_t, int64_t>> counts;
    for (const auto& seen : abort.seen) counts.emplace_back(seen.done, seen.total);
    EXPECT_EQ(counts, (std::vector<std::pair<int64_t, int64_t>>{{0, 2}, {1, 2}, {2, 2}}));

    RecordingAbort again{recorder, kernels.zarnet_curl};
    EXPECT_EQ(simulate(ctx, history, 5, 0.1f, settings, nullptr, nullptr, 0, again.check()), CL_SUCCESS);
    EXPECT_TRUE(again.seen.empty()) << "the kept state is the frame: no step, nothing told";
}

TEST(DriverAbort, StopsBeforeTheNextStepWithoutWaitingAgain) {
    SimSettings settings;
    settings.quality = 1;
    // 1 stops before any step has run, 3 after two steps. Each round builds its own recorder,
    // context and history, so no kept state shortens the second run.
    for (const int stopAt : {1, 3}) {
        SCOPED_TRACE(stopAt);
        ClRecorder fresh;
        SolverContext c = fakeReadyContext();
        SimHistory history;
        RecordingAbort abort{fresh, c.zarnet_curl, stopAt};
        EXPECT_EQ(simulate(c, history, 5, 0.1f, settings, nullptr, nullptr, 0, abort.check()), SIMULATION_ABORTED);
        EXPECT_EQ(abort.seen.size(), std::size_t(stopAt));
        EXPECT_EQ(fresh.of(c.zarnet_curl).size(), std::size_t(stopAt - 1)) << "no step after the request";
        // Each check is preceded by one wait, and the abort adds none, so the waits equal the
        // checks.
        EXPECT_EQ(fresh.finishes, stopAt);
    }
}

TEST_F(Driver, NegativeCountClearsAndWaitsWithoutStepping) {
    // A last frame of -1 leaves no frame to step, yet the buffers are still cleared and the
    // clearing is waited for.
    EXPECT_EQ(simulate(ctx, history, -1, 0.1f, settings, nullptr, nullptr, 0), CL_SUCCESS);
    EXPECT_EQ(recorder.fills.size(), CLEAR_FILLS);
    EXPECT_TRUE(recorder.dispatches.empty());
    EXPECT_EQ(recorder.finishes, 1);
}

TEST_F(Driver, NotReadyContextDoesNothing) {
    SolverContext unready = fakeReadyContext();
    unready.ready = false;
    // The ready test has to come before the clearing, or the fills would already be recorded when
    // the error is returned.
    EXPECT_EQ(simulate(unready, history, 5, 0.1f, settings, nullptr, nullptr, 0), CL_INVALID_CONTEXT);
    EXPECT_TRUE(recorder.fills.empty());
    EXPECT_TRUE(recorder.dispatches.empty());
    EXPECT_EQ(recorder.finishes, 0);
}

TEST_F(Driver, ShortPathHoldsTheLastPointAndStops) {
    const std::vector<float> path1 = {0.5f, 0.5f, 0.5f, 0.49f};
    const std::vector<float> path2 = {0.3f, 0.3f, 0.31f, 0.3f};
    settings.enablePoint2 = true;
    ASSERT_EQ(simulate(ctx, history, 3, 0.1f, settings, path1.data(), path2.data(), 2), CL_SUCCESS);
    const std::vector<StepEmitters> steps = emitters();
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].one.y, 0.5f);
    EXPECT_FLOAT_EQ(steps[1].one.vy, (0.49f - 0.5f) * 384.0f);
    EXPECT_FLOAT_EQ(steps[1].two.vx, (0.31f - 0.3f) * 384.0f);
    // Frames 2 and 3 lie past the two points. The velocity must drop to 0, or the emitter would
    // keep pushing with the -3.84 of frame 1 while standing still.
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(steps[i].one.x, 0.5f);
        EXPECT_EQ(steps[i].one.y, 0.49f);
        EXPECT_EQ(steps[i].one.vy, 0.0f);
        EXPECT_EQ(steps[i].two.x, 0.31f);
        EXPECT_EQ(steps[i].two.vx, 0.0f);
    }
}

TEST_F(Driver, EmptyPathKeepsTheSettingsPositions) {
    const std::vector<float> path = {0.9f, 0.9f};
    settings.enablePoint2 = true;
    // The path pointers are valid but the length is 0, so 0.9 must not appear in any step.
    ASSERT_EQ(simulate(ctx, history, 1, 0.1f, settings, path.data(), path.data(), 0), CL_SUCCESS);
    for (const StepEmitters& s : emitters()) {
        EXPECT_EQ(s.one.x, 0.25f);
        EXPECT_EQ(s.one.y, 0.75f);
        EXPECT_EQ(s.two.x, 0.6f);
        EXPECT_EQ(s.one.vx, 0.0f);
        EXPECT_EQ(s.two.vy, 0.0f);
    }
}

TEST_F(Driver, DisabledSecondPointKeepsItsSettingsEvenWithAPath) {
    const std::vector<float> path1 = {0.5f, 0.5f, 0.6f, 0.5f};
    const std::vector<float> path2 = {0.1f, 0.1f, 0.2f, 0.2f};
    settings.forceDir2X = 3.0f;  // never rewritten while the point is off
    ASSERT_EQ(simulate(ctx, history, 1, 0.1f, settings, path1.data(), path2.data(), 2), CL_SUCCESS);
    for (const StepEmitters& s : emitters()) {
        EXPECT_EQ(s.two.x, 0.6f);
        EXPECT_EQ(s.two.y, 0.65f);
        EXPECT_EQ(s.two.vx, 3.0f);
    }
    // The first point still follows its own path while the second is off: a move of 0.1 gives
    // about 38.4.
    EXPECT_FLOAT_EQ(emitters().at(1).one.vx, 0.1f * 384.0f);
}

}  // namespace
}  // namespace zarnet::test
