// The estimate of the time left: frames cost a fixed part plus a part per
// simulation step, and each frame runs the steps from the frame before.

#include <gtest/gtest.h>

#include "render/progress.h"

namespace zarnet {
namespace {

TEST(Progress, RestFollowsFixedPlusPerStepCost) {
    // Frames 0-3 of a 0-9 render at 2 s per frame plus 0.5 s per step.
    FrameTimeFit fit;
    for (int k = 0; k < 4; ++k) addFrameTime(fit, k + 1, 2.0 + 0.5 * (k + 1));
    // Frames 4-9 left: 6 frames, 5 + 6 + ... + 10 = 45 steps.
    EXPECT_NEAR(estimatedRestSeconds(fit, 6, 45), 6 * 2.0 + 45 * 0.5, 1e-9);
}

TEST(Progress, OneFrameSoFarStillGivesAnEstimate) {
    FrameTimeFit fit;
    addFrameTime(fit, 1, 3.0);  // one step and the frame's own work
    EXPECT_NEAR(estimatedRestSeconds(fit, 1, 2), 1.5 * (1 + 2), 1e-9);
    EXPECT_EQ(estimatedRestSeconds(fit, 0, 0), 0);
    EXPECT_EQ(estimatedRestSeconds(FrameTimeFit{}, 5, 15), 0);
}

TEST(Progress, NoisyEarlyFramesFallBackToSteps) {
    FrameTimeFit fit;
    addFrameTime(fit, 1, 0.8);  // the first frame warms caches up and looks dearer than the second
    addFrameTime(fit, 2, 0.6);
    EXPECT_NEAR(estimatedRestSeconds(fit, 1, 3), 1.4 / 5 * 4, 1e-9);
}

TEST(Progress, StepsGoOnFromTheFrameBefore) {
    // In order one step each; back to an earlier frame a few from a kept copy;
    // forward within what was simulated at most the distance.
    const std::vector<double> steps = plannedSteps({5, 6, 7, 20, 3, 4, 19, 25});
    EXPECT_EQ(steps, (std::vector<double>{6, 1, 1, 13, 2, 1, 2, 5}));
    EXPECT_EQ(plannedSteps({39, 20, 38}), (std::vector<double>{40, 2, 2}));
}

TEST(Progress, DurationsReadAsTime) {
    EXPECT_EQ(formatDuration(4.24), "4.2 s");
    EXPECT_EQ(formatDuration(185), "3 min 05 s");
    EXPECT_EQ(formatDuration(3720), "1 h 02 min");
}

}  // namespace
}  // namespace zarnet
