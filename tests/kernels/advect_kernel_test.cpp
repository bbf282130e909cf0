// zarnet_advect and zarnet_advect_dye on the device: back-traces, border
// sampling, decay, collider modes, friction, viscosity and the dye flush.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "gpu/step.h"
#include "tests/kernels/grid_cells.h"
#include "tests/support/cl_fixture.h"

namespace zarnet::test {
namespace {

constexpr float TOL = 1e-4f;

// The fine-grid advection as it sampled every cell: the values the kernel
// must reproduce bit for bit where its work-groups skip dye-free regions.
const char* const SAMPLE_EVERY_CELL_ADVECT_DYE = R"(
typedef struct { int i00, i10, i01, i11; float w00, w10, w01, w11; } BilinearTaps;
#define BILERP(buf, t) \
    ((buf)[(t).i00] * (t).w00 + (buf)[(t).i10] * (t).w10 + \
     (buf)[(t).i01] * (t).w01 + (buf)[(t).i11] * (t).w11)
BilinearTaps bilinearTaps(int x0, int x1, int y0, int y1, int n, float fx, float fy) {
    BilinearTaps t;
    t.i00 = y0 * n + x0; t.i10 = y0 * n + x1; t.i01 = y1 * n + x0; t.i11 = y1 * n + x1;
    t.w00 = (1.0f - fx) * (1.0f - fy); t.w10 = fx * (1.0f - fy);
    t.w01 = (1.0f - fx) * fy; t.w11 = fx * fy;
    return t;
}
int floorToCell(float p, int n) { return (int)clamp(floor(p), -1.0f, (float)n); }
BilinearTaps baseClampedTaps(float px, float py, int n) {
    float fpx = floor(px), fpy = floor(py);
    int x0 = clamp(floorToCell(px, n), 0, n - 1);
    int y0 = clamp(floorToCell(py, n), 0, n - 1);
    return bilinearTaps(x0, clamp(x0 + 1, 0, n - 1), y0, clamp(y0 + 1, 0, n - 1), n, px - fpx, py - fpy);
}
float decayFactor(float rate, float dt) { return 1.0f / (1.0f + rate * dt); }
float4 flushDye(float4 d) { return select(d, (float4)(0.0f), isless(d, (float4)(1e-5f))); }
__kernel void zarnet_advect_dye(__global float4* dye_out, __global const float4* dye_in,
                                __global const float2* vel_in, float dt, float dissipation,
                                int dyeN, __global const float* collider, int hasCollider,
                                int oneWayMode) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= dyeN || y >= dyeN) return;
    float vx = (x + 0.5f) / dyeN * N_GRID - 0.5f;
    float vy = (y + 0.5f) / dyeN * N_GRID - 0.5f;
    BilinearTaps vt = baseClampedTaps(vx, vy, N_GRID);
    float2 vel = BILERP(vel_in, vt);
    float scale = (float)dyeN / (float)N_GRID;
    float px = x - dt * vel.x * scale;
    float py = y - dt * vel.y * scale;
    float dyeDecay = decayFactor(dissipation, dt);
    int di = y * dyeN + x;
    if (oneWayMode && hasCollider) {
        int curL = (y * N_GRID / dyeN) * N_GRID + (x * N_GRID / dyeN);
        int btLx = clamp(floorToCell(px, dyeN) * N_GRID / dyeN, 0, N_GRID - 1);
        int btLy = clamp(floorToCell(py, dyeN) * N_GRID / dyeN, 0, N_GRID - 1);
        int btL = btLy * N_GRID + btLx;
        if (collider[curL] > 0.5f && collider[btL] < 0.5f) {
            dye_out[di] = dye_in[di];
            return;
        }
    }
    BilinearTaps taps = baseClampedTaps(px, py, dyeN);
    float4 dN = BILERP(dye_in, taps);
    dN.w *= dyeDecay;
    dye_out[di] = flushDye(dN);
}
)";

struct AdvectParams {
    float dt = 1.0f;
    float dissipation = 0.0f;
    int32_t hasCollider = 0;
    float velDissipation = 0.0f;
    float friction = 0.0f;
    float viscosity = 0.0f;
    int32_t oneWayMode = 0;
};

struct Fields {
    std::vector<cl_float2> vel = std::vector<cl_float2>(N * N, f2(0, 0));
    std::vector<cl_float4> dye = std::vector<cl_float4>(N * N, f4(0, 0, 0, 0));
    std::vector<float> collider = std::vector<float>(N * N, 0.0f);
};

class AdvectTest : public ClFixture {
protected:
    // One low-resolution advection; returns the fields it wrote.
    Fields advect(const Fields& in, const AdvectParams& p) {
        cl_mem velIn = buffer(in.vel);
        cl_mem dyeIn = buffer(in.dye);
        cl_mem col = buffer(in.collider);
        cl_mem velOut = buffer<cl_float2>(N * N, f2(-99, -99));
        cl_mem dyeOut = buffer<cl_float4>(N * N, f4(-99, -99, -99, -99));
        run(kernel("zarnet_advect"), N, N, AdvectArgs{velOut, velIn, dyeOut, dyeIn, p.dt, p.dissipation, col,
            p.hasCollider, p.velDissipation, p.friction, p.viscosity, p.oneWayMode});
        Fields out;
        out.vel = read<cl_float2>(velOut, N * N);
        out.dye = read<cl_float4>(dyeOut, N * N);
        return out;
    }
};

TEST_F(AdvectTest, StillFlowReturnsFieldsUnchangedAndFlushesTinyDye) {
    Fields in;
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            in.vel[cellIndex(x, y)] = f2(0.5f + 0.001f * x, -0.25f - 0.002f * y);
            in.dye[cellIndex(x, y)] = f4(0.1f + 0.001f * x, 0.2f, 0.3f + 0.001f * y, 1.5f);
        }
    }
    // Components just below and above the flush level, and a negative one.
    in.dye[cellIndex(7, 9)] = f4(0.9e-5f, 1.1e-5f, -0.3f, 2.0f);
    AdvectParams p;
    p.dt = 0.0f;
    Fields out = advect(in, p);

    for (std::size_t i = 0; i < in.vel.size(); ++i) {
        if (i == cellIndex(7, 9)) continue;
        ASSERT_EQ(out.vel[i].s[0], in.vel[i].s[0]) << i;
        ASSERT_EQ(out.vel[i].s[1], in.vel[i].s[1]) << i;
        for (int c = 0; c < 4; ++c) ASSERT_EQ(out.dye[i].s[c], in.dye[i].s[c]) << i;
    }
    const cl_float4 flushed = out.dye[cellIndex(7, 9)];
    EXPECT_EQ(flushed.s[0], 0.0f);
    EXPECT_FLOAT_EQ(flushed.s[1], 1.1e-5f);
    EXPECT_EQ(flushed.s[2], 0.0f);
    EXPECT_EQ(flushed.s[3], 2.0f);
}

TEST_F(AdvectTest, DecayThinsDensityButKeepsColour) {
    Fields in;
    in.vel.assign(N * N, f2(4.0f, -2.0f));
    in.dye.assign(N * N, f4(0.3f, 0.6f, 0.9f, 2.0f));
    AdvectParams p;
    p.dt = 0.5f;
    p.dissipation = 2.0f;      // 1 / (1 + 2 * 0.5) = 0.5
    p.velDissipation = 6.0f;   // 1 / (1 + 6 * 0.5) = 0.25
    Fields out = advect(in, p);
    for (std::size_t i : {cellIndex(200, 100), cellIndex(0, 0), cellIndex(N - 1, N - 1)}) {
        EXPECT_NEAR(out.vel[i].s[0], 1.0f, TOL);
        EXPECT_NEAR(out.vel[i].s[1], -0.5f, TOL);
        EXPECT_NEAR(out.dye[i].s[0], 0.3f, TOL);
        EXPECT_NEAR(out.dye[i].s[1], 0.6f, TOL);
        EXPECT_NEAR(out.dye[i].s[2], 0.9f, TOL);
        EXPECT_NEAR(out.dye[i].s[3], 1.0f, TOL);
    }
}

// Back-traces near and beyond the border: each tap is clamped on its own, so a
// point left of cell 0 reads cell 0 only.
struct BorderCase {
    const char* name;
    int x, y;
    float vx, vy;
    float expectR, expectG;  // dye.x = 1 + 2 x and dye.y = 1 + 2 y at the sample
};
void PrintTo(const BorderCase& c, std::ostream* os) { *os << c.name; }

class AdvectBorderTest : public AdvectTest, public ::testing::WithParamInterface<BorderCase> {};

TEST_P(AdvectBorderTest, SamplesTapClamped) {
    const BorderCase& c = GetParam();
    Fields in;
    in.vel.assign(N * N, f2(c.vx, c.vy));
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) in.dye[cellIndex(x, y)] = f4(1.0f + 2.0f * x, 1.0f + 2.0f * y, 0.5f, 1.0f);
    Fields out = advect(in, AdvectParams{});
    const cl_float4 d = out.dye[cellIndex(c.x, c.y)];
    EXPECT_NEAR(d.s[0], c.expectR, 1e-3f);
    EXPECT_NEAR(d.s[1], c.expectG, 1e-3f);
    const cl_float2 v = out.vel[cellIndex(c.x, c.y)];
    EXPECT_NEAR(v.s[0], c.vx, TOL);
    EXPECT_NEAR(v.s[1], c.vy, TOL);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdvectBorderTest,
    ::testing::Values(
        BorderCase{"LeftOfCellZeroReadsEdge", 0, 50, 0.5f, 0.0f, 1.0f, 101.0f},
        BorderCase{"AboveRowZeroReadsEdge", 50, 0, 0.0f, 0.5f, 101.0f, 1.0f},
        BorderCase{"FarOutsideReadsEdge", 0, 0, 10.0f, 25.0f, 1.0f, 1.0f},
        BorderCase{"InsideBlendsNeighbours", 0, 50, -0.5f, 0.0f, 2.0f, 101.0f},
        BorderCase{"Interior", 5, 7, 0.5f, -1.25f, 10.0f, 17.5f},
        BorderCase{"BeyondRightEdgeReadsEdge", N - 1, N - 1, -0.5f, -3.0f, 2.0f * N - 1.0f,
                   2.0f * N - 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// A cell at column cx of a fully solid block (columns 100 to 109, occupancy 1)
// with uniform flow (2, 0), dt 1: the back-trace lands at cx - 2.
struct ColliderCase {
    const char* name;
    int32_t oneWayMode;
    int cx;
    float expectVelX;
    float expectDensity;  // density 1 before; dissipation and velDissipation 1 halve
};
void PrintTo(const ColliderCase& c, std::ostream* os) { *os << c.name; }

class AdvectColliderTest : public AdvectTest, public ::testing::WithParamInterface<ColliderCase> {};

TEST_P(AdvectColliderTest, FollowsColliderMode) {
    const ColliderCase& c = GetParam();
    Fields in;
    in.vel.assign(N * N, f2(2.0f, 0.0f));
    in.dye.assign(N * N, f4(0.2f, 0.4f, 0.6f, 1.0f));
    for (int y = 0; y < N; ++y)
        for (int x = 100; x < 110; ++x) in.collider[cellIndex(x, y)] = 1.0f;
    AdvectParams p;
    p.hasCollider = 1;
    p.oneWayMode = c.oneWayMode;
    p.dissipation = 1.0f;
    p.velDissipation = 1.0f;
    Fields out = advect(in, p);
    const cl_float2 v = out.vel[cellIndex(c.cx, 50)];
    const cl_float4 d = out.dye[cellIndex(c.cx, 50)];
    EXPECT_NEAR(v.s[0], c.expectVelX, TOL);
    EXPECT_NEAR(v.s[1], 0.0f, TOL);
    EXPECT_NEAR(d.s[0], 0.2f, TOL);
    EXPECT_NEAR(d.s[1], 0.4f, TOL);
    EXPECT_NEAR(d.s[2], 0.6f, TOL);
    EXPECT_NEAR(d.s[3], c.expectDensity, TOL);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdvectColliderTest,
    ::testing::Values(
        // Two-way: flow inside stops; the dye there is kept as it was.
        ColliderCase{"TwoWayInsideTraceOutside", 0, 100, 0.0f, 1.0f},
        ColliderCase{"TwoWayInsideTraceInside", 0, 105, 0.0f, 1.0f},
        ColliderCase{"TwoWayOutside", 0, 95, 1.0f, 0.5f},
        // One-way: an inside cell tracing outside holds its own decayed state.
        ColliderCase{"OneWayReentryHold", 1, 100, 1.0f, 0.5f},
        ColliderCase{"OneWayInsideTraceInside", 1, 105, 0.0f, 0.5f},
        ColliderCase{"OneWayOutside", 1, 95, 1.0f, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdvectTest, TraceIntoPartlySolidCellIsPulledBackHalfway) {
    Fields in;
    in.vel.assign(N * N, f2(2.0f, 0.0f));
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) in.dye[cellIndex(x, y)] = f4(static_cast<float>(x), 0.5f, 0.5f, 1.0f);
    in.collider[cellIndex(98, 50)] = 0.4f;  // solid fraction 0.5
    AdvectParams p;
    Fields free = advect(in, p);
    EXPECT_NEAR(free.dye[cellIndex(100, 50)].s[0], 98.0f, 1e-3f);
    p.hasCollider = 1;
    Fields pulled = advect(in, p);
    EXPECT_NEAR(pulled.dye[cellIndex(100, 50)].s[0], 99.0f, 1e-3f);
    EXPECT_NEAR(pulled.vel[cellIndex(100, 50)].s[0], 2.0f, TOL);
}

// Friction at occupancy 0.5: boundary factor 1, solid fraction 0.84375.
TEST_F(AdvectTest, FrictionSlowsFlowAtTheSurface) {
    struct Case {
        int32_t hasCollider;
        float friction;
        float expect;
    };
    const float open = 1.0f - 0.84375f;
    const Case cases[] = {{1, 0.0f, open}, {1, 0.5f, 0.5f * open}, {1, 1.0f, 0.0f}, {0, 1.0f, 1.0f}};
    Fields in;
    in.vel.assign(N * N, f2(1.0f, 0.0f));
    in.collider.assign(N * N, 0.5f);
    for (const Case& c : cases) {
        AdvectParams p;
        p.dt = 0.0f;
        p.hasCollider = c.hasCollider;
        p.friction = c.friction;
        Fields out = advect(in, p);
        EXPECT_NEAR(out.vel[cellIndex(30, 40)].s[0], c.expect, TOL)
            << "hasCollider " << c.hasCollider << " friction " << c.friction;
    }
}

// Viscosity blends towards the mean of the four input neighbours of the cell.
TEST_F(AdvectTest, ViscosityBlendsTowardsNeighbourMean) {
    struct Case {
        float viscosity;
        int x, y;
        float expectX, expectY;
    };
    const Case cases[] = {
        {1.0f, 10, 10, 100.5f, 100.5f},  // mean of 81, 121, 100, 100
        {0.5f, 10, 10, 100.25f, 100.25f},
        {0.001f, 10, 10, 100.0f, 100.0f},  // at the threshold: off
        {1.0f, 0, 0, 0.25f, 0.25f},        // clamped neighbours: 0, 1, 0, 0
    };
    Fields in;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) in.vel[cellIndex(x, y)] = f2(float(x * x), float(y * y));
    for (const Case& c : cases) {
        AdvectParams p;
        p.dt = 0.0f;
        p.viscosity = c.viscosity;
        Fields out = advect(in, p);
        EXPECT_NEAR(out.vel[cellIndex(c.x, c.y)].s[0], c.expectX, 1e-3f) << c.viscosity;
        EXPECT_NEAR(out.vel[cellIndex(c.x, c.y)].s[1], c.expectY, 1e-3f) << c.viscosity;
    }
}

// ---- High-resolution dye ----

constexpr int DYE_N = 2 * N;

struct DyeParams {
    float dt = 1.0f;
    float dissipation = 0.0f;
    int32_t hasCollider = 0;
    int32_t oneWayMode = 0;
};

class AdvectDyeTest : public ClFixture {
protected:
    std::vector<cl_float4> advectDye(const std::vector<cl_float4>& dye, const std::vector<cl_float2>& vel,
                                     const std::vector<float>& collider, const DyeParams& p) {
        cl_mem dyeIn = buffer(dye);
        cl_mem velIn = buffer(vel);
        cl_mem col = buffer(collider);
        cl_mem dyeOut = buffer<cl_float4>(dye.size(), f4(-99, -99, -99, -99));
        run(kernel("zarnet_advect_dye"), fineAdvectionColumns(DYE_N), DYE_N,
            AdvectDyeArgs{dyeOut, dyeIn, velIn, p.dt, p.dissipation, int32_t{DYE_N}, col, p.hasCollider,
                          p.oneWayMode});
        return read<cl_float4>(dyeOut, dye.size());
    }
    std::vector<cl_float4> linearDye() {
        std::vector<cl_float4> dye(DYE_N * DYE_N);
        for (int y = 0; y < DYE_N; ++y)
            for (int x = 0; x < DYE_N; ++x) dye[cellIndex(x, y, DYE_N)] = f4(float(x), float(y), 0.5f, 1.0f);
        return dye;
    }
    std::vector<float> noCollider() { return std::vector<float>(N * N, 0.0f); }
};

// A linear velocity field is upsampled exactly inside the grid; the fine
// back-trace covers dt * velocity * (dyeN / N_GRID) fine cells.
TEST_F(AdvectDyeTest, UpsamplesVelocityAndScalesTheTrace) {
    std::vector<cl_float2> vel(N * N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) vel[cellIndex(x, y)] = f2(0.1f * x, -0.05f * y);
    std::vector<cl_float4> out = advectDye(linearDye(), vel, noCollider(), DyeParams{});
    struct Case {
        int x, y;
        float expectX, expectY;
    };
    // Interior: vx = x / 2 - 0.25, so px = x - 0.1 (x - 0.5), py = y + 0.05 (y - 0.5).
    // Fine cell 0: both the velocity (at -0.25) and the dye (at -0.15) blend
    // cells 0 and 1 with the unclamped fraction.
    const Case cases[] = {{400, 300, 360.05f, 314.975f}, {101, 51, 90.95f, 53.525f}, {0, 100, 0.85f, 104.975f}};
    for (const Case& c : cases) {
        const cl_float4 d = out[cellIndex(c.x, c.y, DYE_N)];
        EXPECT_NEAR(d.s[0], c.expectX, 2e-3f) << c.x << "," << c.y;
        EXPECT_NEAR(d.s[1], c.expectY, 2e-3f) << c.x << "," << c.y;
        EXPECT_NEAR(d.s[3], 1.0f, TOL);
    }
}

// Sparse dye (small blobs, some of them only colour, some negative) in a
// swirl: groups far from every blob skip, the others sample, and every cell
// must hold the bytes the sample-everything kernel writes. Also with a swirl
// too fast for the look-around, a velocity jump at group edges, a full field,
// the one-way collider mode, and for work-group shapes other than 8 x 8.
TEST_F(AdvectDyeTest, SkippingDyeFreeGroupsChangesNoByte) {
    std::vector<cl_float4> sparse(DYE_N * DYE_N, f4(0, 0, 0, 0));
    for (int b = 0; b < 9; ++b) {
        const int cx = 40 + b * 83, cy = 30 + (b * 197) % (DYE_N - 60);
        for (int y = cy - 3; y <= cy + 3; ++y)
            for (int x = cx - 3; x <= cx + 3; ++x) {
                const float v = 0.05f * float(b + 1);
                sparse[cellIndex(x, y, DYE_N)] = b == 4 ? f4(-v, -v, -v, -v) : f4(v, v * 0.5f, 0.2f, b == 2 ? 0 : v);
            }
    }
    sparse[cellIndex(0, 0, DYE_N)] = f4(0, 0, 0.3f, 0);                  // corner of the grid
    sparse[cellIndex(DYE_N - 1, DYE_N - 1, DYE_N)] = f4(0, 0, 0, 1e-6f);  // below the flush
    std::vector<cl_float4> full = linearDye();
    auto swirl = [](float speed) {
        std::vector<cl_float2> vel(N * N);
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x)
                vel[cellIndex(x, y)] = f2(speed * std::sin(0.05f * y), speed * std::cos(0.07f * x));
        return vel;
    };
    std::vector<float> col(N * N, 0.0f);
    for (int y = 150; y < 250; ++y)
        for (int x = 20; x < 120; ++x) col[cellIndex(x, y)] = 1.0f;

    // A uniform drift of 5.3 and -2.6 fine cells: groups whose taps just reach a blob's edge.
    const std::vector<cl_float2> drift(N * N, f2(2.65f, -1.3f));
    // Still flow but for fast lines of coarse cells just past a group's last
    // fine column or row: only the group's last cells blend them in, at a
    // quarter, and trace back into stripes of dye beyond the look-around of
    // a still group. Coarse column 64 (20 cells a step) lies past fine column
    // 127, the end of a group 8 work-items (64 cells) wide, and row 192 past
    // fine row 383 in both group shapes: 10 fine cells back, into dye 9 to 11
    // cells before the edge. Coarse column 128 (160) lies past fine column
    // 255, the end of a group 32 work-items (256 cells) wide: 80 back.
    std::vector<cl_float4> stripes(DYE_N * DYE_N, f4(0, 0, 0, 0));
    for (int a = 0; a < DYE_N; ++a)
        for (int b = -1; b <= 1; ++b) {
            stripes[cellIndex(127 - 10 + b, a, DYE_N)] = f4(0.6f, 0.3f, 0.1f, 0.8f);
            stripes[cellIndex(255 - 80 + b, a, DYE_N)] = f4(0.1f, 0.6f, 0.3f, 0.9f);
            stripes[cellIndex(a, 383 - 10 + b, DYE_N)] = f4(0.2f, 0.5f, 0.7f, 0.4f);
        }
    std::vector<cl_float2> jumps(N * N, f2(0, 0));
    for (int a = 0; a < N; ++a) {
        jumps[cellIndex(64, a)].s[0] = 20.0f;
        jumps[cellIndex(128, a)].s[0] = 160.0f;
        jumps[cellIndex(a, 192)].s[1] = 20.0f;
    }
    const std::vector<cl_float2> slow = swirl(20.0f);
    const std::vector<cl_float2> fast = swirl(2000.0f);
    struct Case {
        const char* name;
        const std::vector<cl_float4>* dye;
        const std::vector<cl_float2>* vel;
        DyeParams p;
    };
    const Case cases[] = {
        {"sparse, drift", &sparse, &drift, DyeParams{1.0f, 0.3f, 0, 0}},
        {"stripes, fast lines past group edges", &stripes, &jumps, DyeParams{1.0f, 0.3f, 0, 0}},
        {"sparse, swirl", &sparse, &slow, DyeParams{0.5f, 0.3f, 0, 0}},
        {"sparse, too fast to look", &sparse, &fast, DyeParams{0.5f, 0.3f, 0, 0}},
        {"sparse, backwards", &sparse, &slow, DyeParams{-0.5f, 0.0f, 0, 0}},
        {"sparse, one-way collider", &sparse, &slow, DyeParams{0.5f, 0.3f, 1, 1}},
        {"full", &full, &slow, DyeParams{0.5f, 0.3f, 0, 0}},
    };
    struct Groups {
        std::size_t x, y;
    };
    for (const Case& c : cases) {
        cl_mem dyeIn = buffer(*c.dye);
        cl_mem velIn = buffer(*c.vel);
        cl_mem colIn = buffer(col);
        const AdvectDyeArgs args{nullptr, dyeIn, velIn, c.p.dt, c.p.dissipation, int32_t{DYE_N}, colIn,
                                 c.p.hasCollider, c.p.oneWayMode};
        AdvectDyeArgs refArgs = args;
        refArgs.dye_out = buffer<cl_float4>(DYE_N * DYE_N, f4(-99, -99, -99, -99));
        run(referenceKernel(SAMPLE_EVERY_CELL_ADVECT_DYE, "zarnet_advect_dye"), DYE_N, DYE_N, refArgs);
        const std::vector<cl_float4> want = read<cl_float4>(refArgs.dye_out, DYE_N * DYE_N);
        for (const Groups g : {Groups{8, 8}, Groups{32, 2}}) {
            AdvectDyeArgs gotArgs = args;
            gotArgs.dye_out = buffer<cl_float4>(DYE_N * DYE_N, f4(-99, -99, -99, -99));
            runGroups(kernel("zarnet_advect_dye"), fineAdvectionColumns(DYE_N), DYE_N, g.x, g.y, gotArgs);
            const std::vector<cl_float4> got = read<cl_float4>(gotArgs.dye_out, DYE_N * DYE_N);
            EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(cl_float4)), 0)
                << c.name << ", groups " << g.x << " x " << g.y;
        }
    }
}

TEST_F(AdvectDyeTest, TraceLeftOfCellZeroBlendsCellsZeroAndOne) {
    std::vector<cl_float2> vel(N * N, f2(0.25f, 0.0f));  // half a fine cell per step
    std::vector<cl_float4> out = advectDye(linearDye(), vel, noCollider(), DyeParams{});
    EXPECT_NEAR(out[cellIndex(0, 7, DYE_N)].s[0], 0.5f, TOL);
    EXPECT_NEAR(out[cellIndex(10, 7, DYE_N)].s[0], 9.5f, TOL);
}

// Low-resolution collider block at columns 100 to 109 with occupancy occ;
// flow (4, 0) moves fine dye 8 fine cells per step.
struct DyeColliderCase {
    const char* name;
    float occupancy;
    int32_t hasCollider, oneWayMode;
    int fx;              // fine column; its low-resolution column is fx / 2
    bool held;           // copied without dissipation
};
void PrintTo(const DyeColliderCase& c, std::ostream* os) { *os << c.name; }

class AdvectDyeColliderTest : public AdvectDyeTest, public ::testing::WithParamInterface<DyeColliderCase> {};

TEST_P(AdvectDyeColliderTest, HoldsDyeOnlyOnOneWayReentry) {
    const DyeColliderCase& c = GetParam();
    std::vector<float> col(N * N, 0.0f);
    for (int y = 0; y < N; ++y)
        for (int x = 100; x < 110; ++x) col[cellIndex(x, y)] = c.occupancy;
    std::vector<cl_float4> dye = linearDye();
    std::vector<cl_float2> vel(N * N, f2(4.0f, 0.0f));
    DyeParams p;
    p.dissipation = 1.0f;
    p.hasCollider = c.hasCollider;
    p.oneWayMode = c.oneWayMode;
    std::vector<cl_float4> out = advectDye(dye, vel, col, p);
    const cl_float4 d = out[cellIndex(c.fx, 100, DYE_N)];
    if (c.held) {
        EXPECT_EQ(d.s[0], float(c.fx));
        EXPECT_EQ(d.s[3], 1.0f);
    } else {
        EXPECT_NEAR(d.s[0], float(c.fx - 8), 1e-3f);
        EXPECT_NEAR(d.s[3], 0.5f, TOL);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdvectDyeColliderTest,
    ::testing::Values(DyeColliderCase{"OneWayReentry", 1.0f, 1, 1, 200, true},
                      DyeColliderCase{"OneWayTraceInside", 1.0f, 1, 1, 212, false},
                      DyeColliderCase{"TwoWayNoHandling", 1.0f, 1, 0, 200, false},
                      DyeColliderCase{"OneWayWithoutCollider", 1.0f, 0, 1, 200, false},
                      // Raw occupancy below 0.5 is outside, whatever its solid fraction.
                      DyeColliderCase{"OneWayLowOccupancy", 0.45f, 1, 1, 200, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarnet::test
