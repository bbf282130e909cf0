// Between two requests something changes: a control, the layer maps, the
// quality, or the second source's path after the requested frame. The
// driver's state must then equal, byte for byte, a run from zero done here
// with the step alone (clear, step every frame, wait).

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gpu/checkpoints.h"
#include "gpu/emitter_steps.h"
#include "gpu/simulate.h"
#include "gpu/solver_context.h"
#include "gpu/step.h"
#include "tests/support/cl_fixture.h"
#include "host/default_settings.h"

namespace zarnet::test {
namespace {

// A path moving right and up, pairs for frames 0..frames-1.
// The step of one frame at 30 fps, as smart render derives it.
float frameDt(const SimSettings& s) { return s.simSpeed * (1.0f / 30.0f); }

std::vector<float> movingPath(int32_t frames, float x0, float dx) {
    std::vector<float> path;
    for (int32_t i = 0; i < frames; ++i) path.insert(path.end(), {x0 + dx * float(i), 0.6f - 0.003f * float(i)});
    return path;
}

class ContinuationOnDevice : public SolverFixture {
protected:
    void SetUp() override {
        SolverFixture::SetUp();
        settings = defaultSimSettings(64, 36);
        settings.quality = 1;
        settings.turb_strength = 0.5f;
        settings.cellLife = 2.0f;
        settings.enablePoint2 = true;
        settings.hasSourceLayer = true;
        settings.hasCollider = true;
        uploadMaps(0.8f);
    }

    // An emitting block for the source layer and a solid bar for the collider.
    void uploadMaps(float strength) {
        std::vector<float> edge(std::size_t(N) * N * 4, 0.0f), colour(std::size_t(N) * N * 4, 0.5f);
        std::vector<float> collider(std::size_t(N) * N, 0.0f);
        for (int32_t y = 200; y < 215; ++y)
            for (int32_t x = 150; x < 170; ++x) {
                edge[4 * (std::size_t(y) * N + x)] = strength;
                edge[4 * (std::size_t(y) * N + x) + 2] = -1.0f;
            }
        for (int32_t y = 140; y < 146; ++y)
            for (int32_t x = 180; x < 240; ++x) collider[std::size_t(y) * N + x] = 1.0f;
        solver().uploadEdgeMap(edge.data());
        solver().uploadColorMap(colour.data());
        solver().uploadColliderMap(collider.data());
    }

    // The evolving state as bytes: the buffers the table marks as state
    // (velocity, dye, pressure, fine dye in use, age).
    std::vector<uint8_t> state() {
        SolverContext& c = solver();
        std::vector<uint8_t> out;
        for (const BufferField& b : SOLVER_BUFFERS) {
            if (b.carried != Carried::state) continue;
            const std::vector<uint8_t> part = read<uint8_t>(c.*b.field, cellPartBytes(b, c.gridN, c.dyeN));
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }

    std::vector<uint8_t> continued(const SimSettings& s, int32_t frame, const std::vector<float>& path2) {
        EXPECT_EQ(simulate(solver(), history(), frame, frameDt(s), s, path1.data(), path2.data(), frame + 1),
                  CL_SUCCESS);
        return state();
    }

    // From zero with the step alone, emitters placed as a run from zero places them.
    std::vector<uint8_t> fromZero(const SimSettings& s, int32_t frame, const std::vector<float>& path2) {
        SolverContext& c = solver();
        EXPECT_EQ(c.clearBuffers(), CL_SUCCESS);
        SimSettings copy = s;
        const float dt = frameDt(s);
        for (int32_t i = 0; i <= frame; ++i) {
            followPath(path1.data(), frame + 1, i, copy.srcX, copy.srcY, copy.forceDirX, copy.forceDirY);
            followPath(path2.data(), frame + 1, i, copy.srcX2, copy.srcY2, copy.forceDir2X, copy.forceDir2Y);
            EXPECT_EQ(step(c, dt, float(i) * dt, copy), CL_SUCCESS);
        }
        finish();
        return state();
    }

    SimSettings settings;
    const std::vector<float> path1 = movingPath(32, 0.35f, 0.01f);
    const std::vector<float> path2 = movingPath(32, 0.6f, -0.008f);
};

TEST_F(ContinuationOnDevice, AChangedControlNeverGoesOnFromTheOldState) {
    continued(settings, 3, path2);
    SimSettings windy = settings;
    windy.windX = 0.3f;
    const std::vector<uint8_t> got = continued(windy, 3, path2);
    EXPECT_TRUE(got == fromZero(windy, 3, path2));
    // Back to the first settings: their copies went with the change.
    const std::vector<uint8_t> back = continued(settings, 3, path2);
    EXPECT_TRUE(back == fromZero(settings, 3, path2));
}

TEST_F(ContinuationOnDevice, ChangedLayerMapsStartOver) {
    continued(settings, 3, path2);
    uploadMaps(0.4f);
    const std::vector<uint8_t> got = continued(settings, 3, path2);
    EXPECT_TRUE(got == fromZero(settings, 3, path2));
}

TEST_F(ContinuationOnDevice, AnotherQualityStartsOver) {
    SimSettings high = settings;
    high.quality = 2;
    continued(high, 2, path2);
    const std::vector<uint8_t> got = continued(settings, 2, path2);
    EXPECT_TRUE(got == fromZero(settings, 2, path2));
}

TEST_F(ContinuationOnDevice, ASecondPathThatTurnsAfterFrameKGoesOnOnlyUpToIt) {
    std::vector<float> turned = path2;  // agrees up to frame 4
    for (std::size_t i = 2 * 5; i < turned.size(); i += 2) turned[i] += 0.05f;
    continued(settings, 7, path2);
    const std::vector<uint8_t> early = continued(settings, 4, turned);  // from the copy after step 3
    const std::vector<uint8_t> late = continued(settings, 6, turned);   // on from 4, not from the stale 7
    EXPECT_TRUE(early == fromZero(settings, 4, turned));
    EXPECT_TRUE(late == fromZero(settings, 6, turned));
}

TEST_F(ContinuationOnDevice, ACopyReadIntoTheBlockOfADroppedOneRestoresItsOwnState) {
    continued(settings, 3, path2);
    // Room for two copies: from step 11 on each copy reuses a dropped one's block.
    history().checkpoints.budget = 2 * checkpointBytes(solver().gridN, solver().dyeN);
    continued(settings, 27, path2);
    const Checkpoint* reused = latestCheckpoint(history().checkpoints, 26);
    ASSERT_NE(reused, nullptr);
    ASSERT_GE(reused->step, 11) << "taken once the store was full";
    const int32_t frame = reused->step + 1;  // goes on from that copy
    const std::vector<uint8_t> got = continued(settings, frame, path2);
    EXPECT_TRUE(got == fromZero(settings, frame, path2));
}

}  // namespace
}  // namespace zarnet::test
