// zarnet_turbulence on the device: the strength gate and bound, the size
// floor, the drift over time and the divergence-free push.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/kernels/grid_cells.h"
#include "tests/support/cl_fixture.h"

namespace zarnet::test {
namespace {


struct Turbulence {
    float strength = 1.0f;
    float size = 0.5f;
    float speed = 0.5f;
    float time = 0.0f;
};

class TurbulenceTest : public ClFixture {
protected:
    cl_mem push(cl_mem vel, const Turbulence& t) {
        run(kernel("zarnet_turbulence"), N, N, TurbulenceArgs{vel, t.strength, t.size, t.speed, t.time});
        return vel;
    }
    std::vector<cl_float2> pushFromRest(const Turbulence& t) {
        return read<cl_float2>(push(buffer<cl_float2>(N * N, f2(0, 0)), t), N * N);
    }
};

bool sameField(const std::vector<cl_float2>& a, const std::vector<cl_float2>& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].s[0] != b[i].s[0] || a[i].s[1] != b[i].s[1]) return false;
    return true;
}

TEST_F(TurbulenceTest, StrengthGateAndBound) {
    struct Case {
        float strength;
        float expectX;  // from 4000: untouched below the gate, bounded from it on
    };
    const Case cases[] = {{0.0009f, 4000.0f}, {0.001f, 3000.0f}, {0.0f, 4000.0f}};
    for (const Case& c : cases) {
        Turbulence t;
        t.strength = c.strength;
        cl_mem vel = buffer<cl_float2>(N * N, f2(4000.0f, -4000.0f));
        std::vector<cl_float2> out = read<cl_float2>(push(vel, t), N * N);
        EXPECT_EQ(out[cellIndex(200, 100)].s[0], c.expectX) << c.strength;
        EXPECT_EQ(out[cellIndex(200, 100)].s[1], -c.expectX) << c.strength;
    }
}

TEST_F(TurbulenceTest, SizeBelowFloorActsAsFloorAndTimeDrifts) {
    Turbulence t;
    t.time = 2.0f;
    t.size = 0.1f;
    const std::vector<cl_float2> atFloor = pushFromRest(t);
    t.size = 0.02f;
    EXPECT_TRUE(sameField(atFloor, pushFromRest(t)));
    t.size = 0.2f;
    EXPECT_FALSE(sameField(atFloor, pushFromRest(t)));

    t.size = 0.1f;
    EXPECT_TRUE(sameField(atFloor, pushFromRest(t))) << "a pure function of cell and time";
    t.time = 2.5f;
    EXPECT_FALSE(sameField(atFloor, pushFromRest(t)));
}

// The push is the noise gradient turned a quarter, so its discrete divergence
// vanishes; its size is bounded by the noise range (below 7/8).
TEST_F(TurbulenceTest, PushIsDivergenceFreeAndBounded) {
    Turbulence t;
    t.strength = 2.0f;
    t.time = 3.0f;
    cl_mem vel = push(buffer<cl_float2>(N * N, f2(0, 0)), t);
    const std::vector<cl_float2> v = read<cl_float2>(vel, N * N);
    float largest = 0.0f;
    for (const cl_float2& p : v) largest = std::max({largest, std::fabs(p.s[0]), std::fabs(p.s[1])});
    const float bound = 0.5f * (7.0f / 8.0f) * t.strength * 25.0f * 2.0f;
    EXPECT_GT(largest, 0.05f * bound);
    EXPECT_LE(largest, bound);

    cl_mem div = buffer<float>(N * N, -99.0f);
    run(kernel("zarnet_divergence"), N, N, DivergenceArgs{div, vel, buffer<float>(N * N, 0.0f), int32_t{0}, 0.0f});
    const std::vector<float> d = read<float>(div, N * N);
    for (int y = 1; y < N - 1; ++y)
        for (int x = 1; x < N - 1; ++x) ASSERT_NEAR(d[cellIndex(x, y)], 0.0f, 1e-4f * largest) << x << "," << y;
}

}  // namespace
}  // namespace zarnet::test
