// Confinement keeps a long drifting shot's flow in bounds: ten seconds (300
// steps) of a source in a light wind, stirred by turbulence, the cells
// faster than 1,000 cells/s counted along the way. Only the moving emitter
// pushes cells that fast (140 at step 50, when it sweeps fastest; a few dozen
// later). Where confinement also acted in clear air it fed the grid-scale
// curl the turbulence injects, and the flow ran away from about step 180
// (1,181 such cells at step 180, 34,344 at 250 and 93,326 of 147,456 at 299,
// held near 3,500 cells/s only by the turbulence's clamp), sweeping the
// smoke off.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gpu/cl_api.h"
#include "gpu/cl_library.h"
#include "gpu/simulate.h"
#include "gpu/solver_context.h"
#include "host/default_settings.h"
#include "pipeline/emitter_path.h"
#include "pipeline/render_plan.h"

namespace zarnet::test {
namespace {

constexpr int32_t WIDTH = 1920;
constexpr int32_t HEIGHT = 1080;
constexpr int32_t STEPS = 300;

// Cells of the velocity field faster than 1,000 cells per second, and the
// fastest speed below that.
struct Speeds {
    std::size_t fast = 0;
    float topBelow = 0;
};
Speeds speeds(SolverContext& ctx) {
    std::vector<cl_float2> vel(std::size_t(ctx.gridN) * ctx.gridN);
    EXPECT_EQ(clApi().clEnqueueReadBuffer(ctx.queue, ctx.vel, CL_TRUE, 0, vel.size() * sizeof(cl_float2),
                                          vel.data(), 0, nullptr, nullptr),
              CL_SUCCESS);
    Speeds out;
    for (const cl_float2& v : vel) {
        const float speed = std::hypot(v.s[0], v.s[1]);
        if (speed > 1000.0f) ++out.fast;
        else out.topBelow = std::max(out.topBelow, speed);
    }
    return out;
}

TEST(DriftSpeed, ConfinementKeepsALongShotsFlowInBounds) {
    SolverContext ctx;
    ASSERT_TRUE(ctx.initializeWith(productProgram(), OPENCL_LIBRARY)) << ctx.buildLog;
    SimSettings s = defaultSimSettings(WIDTH, HEIGHT);
    s.quality = 1;
    s.emitRadius = 0.45f;
    s.force = 90.0f;
    s.intensity = 1.6f;
    s.wiggle = 0.2f;
    s.windX = 0.2f;
    s.turb_strength = 0.25f;
    // The source sweeps across the lower half for two seconds, then stays.
    std::vector<float> path;
    for (int32_t i = 0; i < STEPS; ++i) {
        const float u = std::min(float(i) / 59.0f, 1.0f);
        path.push_back(gridNormalise((0.19f + 0.62f * u) * WIDTH, WIDTH));
        path.push_back(gridNormalise((0.76f - 0.06f * u) * HEIGHT, HEIGHT));
    }
    SimHistory history;
    const std::size_t cells = std::size_t(ctx.gridN) * ctx.gridN;
    for (const int32_t step : {150, 200, 250, STEPS - 1}) {
        ASSERT_EQ(simulate(ctx, history, step, s.simSpeed * FRAME_DURATION, s, path.data(), nullptr, step + 1),
                  CL_SUCCESS);
        const Speeds at = speeds(ctx);
        EXPECT_LT(at.fast, cells / 100) << "at step " << step;
        EXPECT_GT(at.topBelow, 100.0f) << "the flow moves, at step " << step;
    }
    ctx.release();
}

}  // namespace
}  // namespace zarnet::test
