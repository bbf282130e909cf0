// Divergence, red-black pressure relaxation and gradient subtraction on the
// device, with and without obstacles.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/kernels/grid_cells.h"
#include "tests/support/cl_fixture.h"

namespace zarnet::test {
namespace {

// Absolute slack for values that pass through float arithmetic on the device. Checks that need an
// exact result use ASSERT_EQ, EXPECT_EQ or memcmp instead.
constexpr float TOL = 1e-4f;

// The half-sweep as it returned early on the other parity and read its
// neighbours through clamped coordinates: the values the branch-free sweep
// must reproduce.
const char* const EARLY_RETURN_PRESSURE = R"(
int IDX(int x, int y) { return clamp(y, 0, N_GRID - 1) * N_GRID + clamp(x, 0, N_GRID - 1); }
float hermiteStep(float e0, float e1, float v) {
    float t = clamp((v - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
float solidAt(__global const float* collider, int hasCollider, int x, int y) {
    return hasCollider ? hermiteStep(0.2f, 0.6f, collider[IDX(x, y)]) : 0.0f;
}
float mirroredPressure(__global const float* pres, __global const float* collider,
                       int hasCollider, int x, int y, float pC) {
    float s = solidAt(collider, hasCollider, x, y);
    return pres[IDX(x, y)] * (1.0f - s) + pC * s;
}
__kernel void zarnet_pressure(__global float* pres, __global const float* div,
                              __global const float* collider, int hasCollider, int color) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;
    if (((x + y) & 1) != color) return;
    int idx = IDX(x, y);
    if (solidAt(collider, hasCollider, x, y) > 0.95f) {
        pres[idx] = 0.0f;
        return;
    }
    float d = div[idx];
    float pC = pres[idx];
    float pL = mirroredPressure(pres, collider, hasCollider, x - 1, y, pC);
    float pR = mirroredPressure(pres, collider, hasCollider, x + 1, y, pC);
    float pD = mirroredPressure(pres, collider, hasCollider, x, y - 1, pC);
    float pU = mirroredPressure(pres, collider, hasCollider, x, y + 1, pC);
    pres[idx] = (d + pL + pR + pD + pU) * 0.25f;
}
)";


// Evaluates f at each cell and stores the result through cellIndex, the same mapping the checks
// read with. T cannot be deduced from f, so callers name it, as in field<float>(...).
template <class T, class F>
std::vector<T> field(F f) {
    std::vector<T> out(N * N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) out[cellIndex(x, y)] = f(x, y);
    return out;
}

// The divergence and gradient helpers take host vectors and upload them afresh, so a call leaves
// its inputs unchanged. The pressure helper takes device buffers instead, because successive
// half-sweeps must build on each other's result.
class ProjectionTest : public ClFixture {
protected:
    std::vector<float> divergence(const std::vector<cl_float2>& vel, const std::vector<float>& collider,
                                  int32_t hasCollider, float bounce) {
        // The kernel should overwrite the whole grid. Prefilling with -99 makes a cell it misses
        // stand out, where a prefill of 0 could pass for a divergence-free cell.
        cl_mem div = buffer<float>(N * N, -99.0f);
        run(kernel("zarnet_divergence"), N, N, DivergenceArgs{div, buffer(vel), buffer(collider), hasCollider, bounce});
        return read<float>(div, N * N);
    }
    // Relaxes the cells whose (x + y) & 1 equals color, in place in pres. A full sweep takes two
    // calls, color 0 and then color 1, the second reading what the first wrote.
    void pressurePass(cl_mem pres, cl_mem div, cl_mem collider, int32_t hasCollider, int32_t color) {
        run(kernel("zarnet_pressure"), N, N, PressureArgs{pres, div, collider, hasCollider, color});
    }
    std::vector<cl_float2> gradientSub(const std::vector<cl_float2>& vel, const std::vector<float>& pres,
                                       const std::vector<float>& collider, int32_t hasCollider) {
        // The kernel subtracts in place, so this buffer is both input and output and needs a
        // handle to read back from. The pressure and collider buffers are only inputs here.
        cl_mem v = buffer(vel);
        run(kernel("zarnet_gradient_sub"), N, N, GradientSubArgs{v, buffer(pres), buffer(collider), hasCollider});
        return read<cl_float2>(v, N * N);
    }
    // The kernels take a collider buffer even when hasCollider is 0, so tests without obstacles
    // still pass a full grid of zeros.
    std::vector<float> noCollider() { return std::vector<float>(N * N, 0.0f); }
    // Fully solid cell (101, 100) next to the probed cell (100, 100).
    std::vector<float> solidRightOfProbe() {
        std::vector<float> c = noCollider();
        c[cellIndex(101, 100)] = 1.0f;
        return c;
    }
};

// The expected values carry the negated sign that the pressure sweep adds directly: minus half the
// difference across the cell. For vel = (x, 0) at x = 100 that is -0.5 * (101 - 99) = -1. At x = 0
// the left neighbour clamps to the cell itself, giving -0.5 * (1 - 0) = -0.5.
TEST_F(ProjectionTest, DivergenceOfSimpleFields) {
    // vel = (x, 0): -1 inside; the border columns see their clamped neighbour.
    std::vector<float> d = divergence(field<cl_float2>([](int x, int) { return f2(float(x), 0); }), noCollider(),
                                      0, 0.0f);
    EXPECT_NEAR(d[cellIndex(100, 7)], -1.0f, TOL);
    EXPECT_NEAR(d[cellIndex(0, 7)], -0.5f, TOL);
    EXPECT_NEAR(d[cellIndex(N - 1, 7)], -0.5f, TOL);
    // Row 0 clamps only in y, and this field has no y component, so the full -1 remains.
    EXPECT_NEAR(d[cellIndex(5, 0)], -1.0f, TOL);

    d = divergence(field<cl_float2>([](int, int y) { return f2(0, float(y)); }), noCollider(), 0, 0.0f);
    EXPECT_NEAR(d[cellIndex(7, 100)], -1.0f, TOL);
    EXPECT_NEAR(d[cellIndex(7, 0)], -0.5f, TOL);
    EXPECT_NEAR(d[cellIndex(7, N - 1)], -0.5f, TOL);

    // Equal neighbours cancel exactly, also where they are clamped at the border, so the
    // comparison needs no tolerance.
    d = divergence(std::vector<cl_float2>(N * N, f2(3.0f, -2.0f)), noCollider(), 0, 0.0f);
    for (float v : d) ASSERT_EQ(v, 0.0f);
}

// Uniform flow (1, 0) towards a fully solid cell on the right of (100, 100).
// The wall face carries -(1 + bounce) times the cell's own velocity, so at
// (100, 100) div = -0.5 (-(1 + b) - 1) = (2 + b) / 2: at Bounce 0 the face's
// mean, (1 - 1) / 2, lets nothing through.
TEST_F(ProjectionTest, SolidNeighbourReflectsByBounce) {
    struct Case {
        int32_t hasCollider;
        float bounce;
        int x;
        float expect;
    };
    const Case cases[] = {
        {1, 0.0f, 100, 1.0f},   // the wall face carries -1
        {1, 1.0f, 100, 1.5f},   // the wall face carries -2
        {1, 0.5f, 100, 1.25f},
        {1, 0.0f, 102, -1.0f},  // the wall on the left
        {1, 1.0f, 102, -1.5f},
        {1, 1.0f, 101, 0.0f},   // inside the wall
        {0, 1.0f, 100, 0.0f},   // collider not taking part
    };
    const std::vector<cl_float2> vel(N * N, f2(1.0f, 0.0f));
    for (const Case& c : cases) {
        std::vector<float> d = divergence(vel, solidRightOfProbe(), c.hasCollider, c.bounce);
        EXPECT_NEAR(d[cellIndex(c.x, 100)], c.expect, TOL)
            << "hasCollider " << c.hasCollider << " bounce " << c.bounce << " x " << c.x;
    }
}

TEST_F(ProjectionTest, PressurePassUpdatesOnlyItsParity) {
    // The slopes differ in x and y, so a neighbour read along the wrong axis changes the sum. At
    // (100, 100) the start is -1, its neighbours sum to -4, and with divergence 1 the first pass
    // gives (1 - 4) / 4 = -0.75.
    const std::vector<float> start = field<float>([](int x, int y) { return 0.01f * x - 0.02f * y; });
    cl_mem pres = buffer(start);
    cl_mem div = buffer<float>(N * N, 1.0f);
    cl_mem col = buffer(noCollider());
    for (int32_t color : {0, 1}) {
        // Read again for each colour, since the second pass starts from the values the first one
        // wrote.
        std::vector<float> before = read<float>(pres, N * N);
        pressurePass(pres, div, col, 0, color);
        std::vector<float> after = read<float>(pres, N * N);
        // Looks up the pressure from before the pass. In-grid neighbours have the other parity and
        // stay fixed during it, so the expected value does not depend on work-item order. Beyond
        // the border the clamp returns the cell's own old value.
        auto p = [&](int x, int y) {
            return before[cellIndex(std::clamp(x, 0, N - 1), std::clamp(y, 0, N - 1))];
        };
        for (int y = 0; y < N; ++y) {
            for (int x = 0; x < N; ++x) {
                const float got = after[cellIndex(x, y)];
                if (((x + y) & 1) != color) {
                    ASSERT_EQ(got, before[cellIndex(x, y)]) << x << "," << y << " color " << color;
                } else {
                    const float want = (1.0f + p(x - 1, y) + p(x + 1, y) + p(x, y - 1) + p(x, y + 1)) * 0.25f;
                    ASSERT_NEAR(got, want, 1e-5f) << x << "," << y << " color " << color;
                }
            }
        }
    }
}

// A step's 24 half-sweeps over an irregular field, with a collider of every
// solid fraction and without: the same pressure as the early-return sweep, to
// the bit.
TEST_F(ProjectionTest, PressureSweepsMatchTheEarlyReturnSweep) {
    const std::vector<float> start =
        field<float>([](int x, int y) { return std::sin(0.37f * x) * std::cos(0.11f * y); });
    const std::vector<float> div = field<float>([](int x, int y) { return 0.3f * std::sin(0.05f * x * y + 1.0f); });
    // Occupancies run from 0 to 1 in steps of 0.1. The smooth step from 0.2 to 0.6 turns them into
    // open cells (up to 0.2), partial ones (0.3 gives about 0.16, 0.4 gives 0.5, 0.5 gives about
    // 0.84) and cells above the 0.95 cut, which are cleared.
    const std::vector<float> col = field<float>([](int x, int y) { return float((x * 7 + y * 13) % 11) / 10.0f; });
    for (int32_t hasCollider : {0, 1}) {
        // Both sweeps start from identical pressure but own separate buffers, because each updates
        // in place. Divergence and collider are shared, which holds only while neither kernel
        // writes to them.
        cl_mem want = buffer(start);
        cl_mem got = buffer(start);
        cl_mem d = buffer(div);
        cl_mem c = buffer(col);
        for (int i = 0; i < 24; ++i) {
            const int32_t color = i % 2;
            run(referenceKernel(EARLY_RETURN_PRESSURE, "zarnet_pressure"), N, N,
                PressureArgs{want, d, c, hasCollider, color});
            pressurePass(got, d, c, hasCollider, color);
        }
        const std::vector<float> expected = read<float>(want, N * N);
        const std::vector<float> actual = read<float>(got, N * N);
        // Comparing bytes is stricter than comparing floats: it also tells -0 from +0.
        EXPECT_EQ(std::memcmp(actual.data(), expected.data(), actual.size() * sizeof(float)), 0)
            << "hasCollider " << hasCollider;
        // Two kernels that both left the pressure alone would pass the comparison above, so the
        // result must also differ from the start.
        EXPECT_NE(actual, start);
    }
}

TEST_F(ProjectionTest, SolidNeighbourMirrorsPressure) {
    // Pressure 2 everywhere but 10 stored in the solid cell; no divergence.
    std::vector<float> start(N * N, 2.0f);
    start[cellIndex(101, 100)] = 10.0f;
    struct Case {
        int32_t hasCollider;
        float expectProbe, expectSolid;
    };
    // With the collider, the probe sees its own 2 in place of the stored 10 and stays at (4 * 2) /
    // 4 = 2, while the solid cell is cleared. Without it, the probe becomes (10 + 2 + 2 + 2) / 4 =
    // 4. So do the other three neighbours of (101, 100), which then averages to 4 in the odd pass.
    const Case cases[] = {{1, 2.0f, 0.0f}, {0, 4.0f, 4.0f}};
    for (const Case& c : cases) {
        cl_mem pres = buffer(start);
        cl_mem div = buffer<float>(N * N, 0.0f);
        cl_mem col = buffer(solidRightOfProbe());
        pressurePass(pres, div, col, c.hasCollider, 0);  // (100, 100) is even
        pressurePass(pres, div, col, c.hasCollider, 1);  // (101, 100) is odd
        std::vector<float> got = read<float>(pres, N * N);
        EXPECT_NEAR(got[cellIndex(100, 100)], c.expectProbe, TOL) << c.hasCollider;
        EXPECT_NEAR(got[cellIndex(101, 100)], c.expectSolid, TOL) << c.hasCollider;
    }
}

TEST_F(ProjectionTest, GradientSubtraction) {
    const std::vector<cl_float2> vel(N * N, f2(3.0f, -1.0f));

    std::vector<cl_float2> out = gradientSub(vel, std::vector<float>(N * N, 7.0f), noCollider(), 0);
    for (const cl_float2& v : out) {
        ASSERT_EQ(v.s[0], 3.0f);
        ASSERT_EQ(v.s[1], -1.0f);
    }

    // p = 2x - 4y: gradient (2, -4) inside, half of it at the border.
    out = gradientSub(vel, field<float>([](int x, int y) { return 2.0f * x - 4.0f * y; }), noCollider(), 0);
    EXPECT_NEAR(out[cellIndex(50, 60)].s[0], 1.0f, TOL);
    EXPECT_NEAR(out[cellIndex(50, 60)].s[1], 3.0f, TOL);
    EXPECT_NEAR(out[cellIndex(0, 60)].s[0], 2.0f, TOL);
    EXPECT_NEAR(out[cellIndex(50, N - 1)].s[1], 1.0f, TOL);

    // Obstacles: occupancy 1 clears, 0.4 (solid 0.5) halves, 0.2 (solid 0) keeps.
    std::vector<float> col = noCollider();
    col[cellIndex(10, 10)] = 1.0f;
    col[cellIndex(20, 10)] = 0.4f;
    col[cellIndex(30, 10)] = 0.2f;
    col[cellIndex(101, 100)] = 1.0f;
    std::vector<float> pres(N * N, 3.0f);
    pres[cellIndex(101, 100)] = 0.0f;
    out = gradientSub(vel, pres, col, 1);
    EXPECT_EQ(out[cellIndex(10, 10)].s[0], 0.0f);
    EXPECT_EQ(out[cellIndex(10, 10)].s[1], 0.0f);
    EXPECT_NEAR(out[cellIndex(20, 10)].s[0], 1.5f, TOL);
    EXPECT_NEAR(out[cellIndex(20, 10)].s[1], -0.5f, TOL);
    EXPECT_NEAR(out[cellIndex(30, 10)].s[0], 3.0f, TOL);
    // Beside the wall the mirror of the cell's own pressure, not the wall's stored 0.
    EXPECT_NEAR(out[cellIndex(100, 100)].s[0], 3.0f, TOL);

    // Without the collider taking part, the stored values as they are.
    out = gradientSub(vel, pres, col, 0);
    EXPECT_NEAR(out[cellIndex(10, 10)].s[0], 3.0f, TOL);
    EXPECT_NEAR(out[cellIndex(100, 100)].s[0], 4.5f, TOL);
}

// The pressure a cell beside an obstacle reads from it: p(n) (1 - s(n)) + pC s(n).
// p = 2x - 4y, the probe (100, 100) holds pC = -200; the wall on its right
// stores 0 and the cell above it, occupancy 0.4, is half solid.
TEST_F(ProjectionTest, SolidNeighbourPressureIsMirroredInTheGradient) {
    std::vector<float> pres = field<float>([](int x, int y) { return 2.0f * x - 4.0f * y; });
    pres[cellIndex(101, 100)] = 0.0f;
    std::vector<float> col = solidRightOfProbe();
    col[cellIndex(100, 101)] = 0.4f;
    const std::vector<cl_float2> out = gradientSub(std::vector<cl_float2>(N * N, f2(3.0f, -1.0f)), pres, col, 1);
    // x: pR = pC = -200, pL = -202: 3 - 0.5 (-200 + 202) = 2.
    EXPECT_NEAR(out[cellIndex(100, 100)].s[0], 2.0f, TOL);
    // y: pU = 0.5 (-204) + 0.5 (-200) = -202, pD = -196: -1 - 0.5 (-202 + 196) = 2.
    EXPECT_NEAR(out[cellIndex(100, 100)].s[1], 2.0f, TOL);
    // Its left neighbour (99, 100) reads the probe as it is: 3 - 0.5 (-200 + 204) = 1.
    EXPECT_NEAR(out[cellIndex(99, 100)].s[0], 1.0f, TOL);
}

// The whole projection of a step removes most of a short-wavelength divergence.
TEST_F(ProjectionTest, ProjectionReducesDivergence) {
    const std::vector<cl_float2> start = field<cl_float2>([](int x, int y) {
        return f2(std::sin(0.7f * x) * std::cos(0.5f * y), std::cos(0.9f * x + 0.3f * y));
    });
    const std::vector<float> col = noCollider();
    // Takes the largest magnitude rather than a mean, so a single badly projected cell is enough
    // to fail the final check.
    auto maxAbs = [](const std::vector<float>& v) {
        float m = 0.0f;
        for (float f : v) m = std::max(m, std::fabs(f));
        return m;
    };
    const float before = maxAbs(divergence(start, col, 0, 0.0f));

    cl_mem vel = buffer(start);
    cl_mem c = buffer(col);
    cl_mem div = buffer<float>(N * N, 0.0f);
    cl_mem pres = buffer<float>(N * N, 0.0f);
    // The order matters: the divergence must come from the velocity before subtraction, and the
    // sweeps must finish before the gradient is taken. Pressure starts at zero, and 12 pairs make
    // 24 half-sweeps.
    run(kernel("zarnet_divergence"), N, N, DivergenceArgs{div, vel, c, int32_t{0}, 0.0f});
    for (int i = 0; i < 12; ++i) {
        pressurePass(pres, div, c, 0, 0);
        pressurePass(pres, div, c, 0, 1);
    }
    run(kernel("zarnet_gradient_sub"), N, N, GradientSubArgs{vel, pres, c, int32_t{0}});
    // Measures the divergence again from the projected velocity, since div still holds the values
    // from before the projection.
    const float after = maxAbs(divergence(read<cl_float2>(vel, N * N), col, 0, 0.0f));
    EXPECT_LT(after, 0.5f * before) << "before " << before << " after " << after;
}

}  // namespace
}  // namespace zarnet::test
