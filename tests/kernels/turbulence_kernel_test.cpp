// zarnet_turbulence on the device, after zarnet_turbulence_lattice: the
// strength gate and bound, the size floor, the drift over time, the
// divergence-free push, and the lattice hashes kept from step to step.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "gpu/solver_context.h"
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
                                float turb_speed, float time, __global const float* lattice) {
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

// The lattice pair as the solver context holds it: the step fills `other`
// from `held`, then swaps them.
struct Lattice {
    cl_mem held = nullptr;
    cl_mem other = nullptr;
};

class TurbulenceTest : public ClFixture {
protected:
    // As the context starts it: zeros, no window held.
    Lattice emptyLattice() {
        return {buffer<float>(TURB_LATTICE_FLOATS, 0.0f), buffer<float>(TURB_LATTICE_FLOATS, 0.0f)};
    }
    void keepLattice(Lattice& l, const Turbulence& t) {
        run(kernel("zarnet_turbulence_lattice"), N, N, TurbulenceLatticeArgs{l.other, l.held, t.size, t.speed, t.time});
        std::swap(l.held, l.other);
    }
    // The two dispatches of a step with turbulence on.
    cl_mem push(cl_mem vel, const Turbulence& t, Lattice& l) {
        keepLattice(l, t);
        run(kernel("zarnet_turbulence"), N, N, TurbulenceArgs{vel, t.strength, t.size, t.speed, t.time, l.held});
        return vel;
    }
    cl_mem push(cl_mem vel, const Turbulence& t) {
        Lattice fresh = emptyLattice();
        return push(vel, t, fresh);
    }
    std::vector<cl_float2> pushFromRest(const Turbulence& t) {
        return read<cl_float2>(push(buffer<cl_float2>(N * N, f2(0, 0)), t), N * N);
    }
};

// Bit for bit, so that a NaN equals the same NaN.
bool sameField(const std::vector<cl_float2>& a, const std::vector<cl_float2>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(cl_float2)) == 0;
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

// Every cell must see the very values it would hash itself: where all three
// octaves come from the kept lattice windows (sizes 2, 0.5 and 0.49, about
// the largest scale they hold), where they outgrow the windows and come from
// a work-group's tables (0.48, 0.2) or are hashed in place (0.05), far into
// the drift, for work-group shapes other than 8 x 8,
// and whether the lattice starts empty, was kept by a dispatch of another
// size, or was kept over earlier steps that drifted forward, jumped back or
// had another size.
TEST_F(TurbulenceTest, KeptAndSharedLatticeHashesGiveTheDirectHashValues) {
    const Turbulence cases[] = {
        {0.3f, 0.5f, 1.0f, 7.3f},    {0.3f, 0.5f, 1.0f, 7.6f},   {0.3f, 0.5f, 1.0f, 3.0f},
        {1.0f, 2.0f, 3.0f, 4000.0f}, {0.3f, 0.49f, 1.0f, 9.0f}, {0.3f, 0.48f, 1.0f, 9.0f},
        {0.3f, 0.2f, 2.0f, 55.5f},   {0.3f, 0.05f, 0.3f, 2.0f},  {0.3f, 0.5f, 1.0f, 7.6f},
        // Values no control gives: the kept windows must refuse them, not index with them.
        {0.3f, 0.5f, 1.0e30f, 7.0f}, {0.3f, 0.5f, 1.0f, -1.0e9f}, {0.3f, 0.5f, 1.0f, INFINITY},
        {0.3f, NAN, 1.0f, 7.0f},     {0.3f, 0.5f, 1.0f, NAN},     {0.3f, 0.5f, 1.0f, 7.6f},
    };
    struct Groups {
        std::size_t x, y;
    };
    std::vector<cl_float2> start(N * N);
    for (std::size_t i = 0; i < start.size(); ++i) start[i] = f2(float(i % 13) - 6.0f, float(i % 7) * 2.0f);
    Lattice kept = emptyLattice();
    for (const Turbulence& t : cases) {
        cl_mem want = buffer(start);
        run(referenceKernel(DIRECT_HASH_TURBULENCE, "zarnet_turbulence"), N, N,
            TurbulenceArgs{want, t.strength, t.size, t.speed, t.time, nullptr});
        const std::vector<cl_float2> expected = read<cl_float2>(want, N * N);

        EXPECT_TRUE(sameField(read<cl_float2>(push(buffer(start), t, kept), N * N), expected))
            << "kept lattice, size " << t.size << ", time " << t.time;
        // 64 x 4 has a ring of noise points too large to share: its cells evaluate their own.
        for (const Groups g : {Groups{8, 8}, Groups{32, 2}, Groups{64, 4}}) {
            const Lattice fresh = emptyLattice();
            // A wider dispatch strides the slots otherwise.
            runGroups(kernel("zarnet_turbulence_lattice"), N + g.x, N, g.x, g.y,
                      TurbulenceLatticeArgs{fresh.other, fresh.held, t.size, t.speed, t.time});
            cl_mem got = buffer(start);
            runGroups(kernel("zarnet_turbulence"), N, N, g.x, g.y,
                      TurbulenceArgs{got, t.strength, t.size, t.speed, t.time, fresh.other});
            EXPECT_TRUE(sameField(read<cl_float2>(got, N * N), expected))
                << "size " << t.size << ", time " << t.time << ", groups " << g.x << " x " << g.y;
        }
    }
}

// The layout the context's buffers are sized for, worked out here from the
// windows' sides (160, 320 and 640 slots, row by row, one after the other):
// every slot within each window's span is filled, each octave's record
// follows the windows and says where its window stands, the noise at the
// 386 x 386 points the cells read follows the records, and nothing is written
// past the buffer. Size 0.49 is about the largest scale the windows hold.
TEST_F(TurbulenceTest, LatticeWindowsAndRecordsFillTheBuffer) {
    constexpr std::size_t GUARD = 4096;
    constexpr float UNTOUCHED = -1.0f;
    for (const float size : {0.5f, 0.49f}) {
        SCOPED_TRACE(size);
        const cl_mem held = buffer<float>(TURB_LATTICE_FLOATS + GUARD, 0.0f);
        const cl_mem filled = buffer<float>(TURB_LATTICE_FLOATS + GUARD, UNTOUCHED);
        const Turbulence t{0.3f, size, 1.0f, 7.3f};
        run(kernel("zarnet_turbulence_lattice"), N, N, TurbulenceLatticeArgs{filled, held, t.size, t.speed, t.time});
        const std::vector<float> out = read<float>(filled, TURB_LATTICE_FLOATS + GUARD);

        // The noise point of cell (a, b) at octave scale m is m * (a * 0.2 / size + drift).
        const double bf = 0.2 / size;
        const double tt = 7.3 * (0.3 + 4.0 * 1.0 * 1.0);
        std::size_t first = 0;
        for (int octave = 0; octave < 3; ++octave) {
            const int side = 160 << octave;
            const double m = double(1 << octave);
            int record[8];
            std::memcpy(record, &out[TURB_LATTICE_SLOTS + 8 * std::size_t(octave)], sizeof record);
            EXPECT_EQ(record[0], 1) << "octave " << octave << " kept";
            EXPECT_EQ(record[1], int(std::floor(m * (-bf + tt * 1.7)))) << octave;
            EXPECT_EQ(record[2], int(std::floor(m * (-bf + tt * 1.3)))) << octave;
            const int spanX = record[3], spanY = record[4];
            EXPECT_NEAR(spanX, m * 385 * bf + 1, 1.0) << octave;
            EXPECT_NEAR(spanY, m * 385 * bf + 1, 1.0) << octave;
            // Hashes lie in [0, 1); slots past the span keep what they held.
            for (int r = 0; r < side; ++r)
                for (int c = 0; c < side; ++c) {
                    const float v = out[first + std::size_t(r) * side + c];
                    if (r <= spanY && c <= spanX)
                        ASSERT_TRUE(v >= 0.0f && v < 1.0f) << octave << ": " << c << "," << r;
                    else
                        ASSERT_EQ(v, UNTOUCHED) << octave << ": " << c << "," << r;
                }
            first += std::size_t(side) * side;
        }
        EXPECT_EQ(first, TURB_LATTICE_SLOTS);
        // The noise is a weighted sum of hashes, 0.875 times one at most.
        const std::size_t noise = TURB_LATTICE_SLOTS + 3 * 8;
        for (std::size_t i = noise; i < noise + 386 * 386; ++i)
            ASSERT_TRUE(out[i] >= 0.0f && out[i] < 0.875f) << "noise point " << i - noise;
        EXPECT_EQ(noise + 386 * 386, TURB_LATTICE_FLOATS);
        for (std::size_t i = TURB_LATTICE_FLOATS; i < out.size(); ++i) ASSERT_EQ(out[i], UNTOUCHED) << "past the buffer";
    }
}

}  // namespace
}  // namespace zarnet::test
