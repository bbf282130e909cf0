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


// The kernel as it hashed every lattice corner of every tap itself (48 sines
// per cell): the values the shared lattice tables must reproduce exactly.
const char* const DIRECT_HASH_TURBULENCE = R"(
#define GRID_SCALE (N_GRID / 128.0f)
#define PHYS_COMP (256.0f / N_GRID)
int IDX(int x, int y) { return clamp(y, 0, N_GRID - 1) * N_GRID + clamp(x, 0, N_GRID - 1); }
float fractPart(float a) { return a - floor(a); }
float fv_hash(float2 p) {
    float h = p.x * 127.1f + p.y * 311.7f;
    return fractPart(sin(h) * 43758.5453123f);
}
float fv_smoothNoise(float2 p) {
    float2 pf = floor(p);
    float2 f = p - pf;
    f = f * f * (3.0f - 2.0f * f);
    float a = fv_hash(pf);
    float b = fv_hash(pf + (float2)(1.0f, 0.0f));
    float c = fv_hash(pf + (float2)(0.0f, 1.0f));
    float d = fv_hash(pf + (float2)(1.0f, 1.0f));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
float fv_fbm(float2 p) {
    return 0.5f * fv_smoothNoise(p) + 0.25f * fv_smoothNoise(2.0f * p) +
           0.125f * fv_smoothNoise(4.0f * p);
}
__kernel void zarnet_turbulence(__global float2* vel, float turb_strength, float turb_size,
                                float turb_speed, float time) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;
    if (turb_strength < 0.001f) return;
    float ts = fmax(turb_size, 0.1f);
    float baseFreq = 0.2f / ts;
    float spd = 0.3f + turb_speed * turb_speed * 4.0f;
    float tt = fmod(time * spd, 1000.0f);
    float2 drift = (float2)(tt * 1.7f, tt * 1.3f);
    float fx = (float)x, fy = (float)y;
    float nR = fv_fbm((float2)(fx + 1.0f, fy) * baseFreq + drift);
    float nL = fv_fbm((float2)(fx - 1.0f, fy) * baseFreq + drift);
    float nU = fv_fbm((float2)(fx, fy - 1.0f) * baseFreq + drift);
    float nD = fv_fbm((float2)(fx, fy + 1.0f) * baseFreq + drift);
    float2 curlForce = (float2)((nD - nU) * 0.5f, -(nR - nL) * 0.5f);
    int idx = IDX(x, y);
    float2 v = vel[idx] + curlForce * (turb_strength * 25.0f * GRID_SCALE * PHYS_COMP);
    vel[idx] = clamp(v, -3000.0f, 3000.0f);
}
)";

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

// Each lattice point is hashed once per work-group, and each noise point
// evaluated once; every cell must still see the very values it would hash
// itself: at sizes where all three octaves come from the tables, where the
// finest ones outgrow them and hash in place, far into the drift, and for
// work-group shapes other than 8 x 8.
TEST_F(TurbulenceTest, SharedLatticeHashesGiveTheDirectHashValues) {
    const Turbulence cases[] = {
        {0.3f, 0.5f, 1.0f, 7.3f},   {1.0f, 2.0f, 3.0f, 4000.0f},
        {0.3f, 0.2f, 2.0f, 55.5f}, {0.3f, 0.05f, 0.3f, 2.0f},
    };
    struct Groups {
        std::size_t x, y;
    };
    std::vector<cl_float2> start(N * N);
    for (std::size_t i = 0; i < start.size(); ++i) start[i] = f2(float(i % 13) - 6.0f, float(i % 7) * 2.0f);
    for (const Turbulence& t : cases) {
        cl_mem want = buffer(start);
        run(referenceKernel(DIRECT_HASH_TURBULENCE, "zarnet_turbulence"), N, N,
            TurbulenceArgs{want, t.strength, t.size, t.speed, t.time});
        const std::vector<cl_float2> expected = read<cl_float2>(want, N * N);
        // 64 x 4 has a ring of noise points too large to share: its cells evaluate their own.
        for (const Groups g : {Groups{8, 8}, Groups{32, 2}, Groups{64, 4}}) {
            cl_mem got = buffer(start);
            runGroups(kernel("zarnet_turbulence"), N, N, g.x, g.y,
                      TurbulenceArgs{got, t.strength, t.size, t.speed, t.time});
            EXPECT_TRUE(sameField(read<cl_float2>(got, N * N), expected))
                << "size " << t.size << ", time " << t.time << ", groups " << g.x << " x " << g.y;
        }
    }
}

}  // namespace
}  // namespace zarnet::test
