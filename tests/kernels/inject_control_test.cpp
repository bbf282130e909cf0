// What zarnet_inject does besides emitting: clearing emit_buf, leaving
// two-way collider cells alone, the lifetime and fade, and the body forces.

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/kernels/inject_fixture.h"

namespace zarnet::test {
namespace {

// The tests here fill the input buffers with uniform or single-cell patterns, run the kernel once
// per case through the fixture's inject, and compare a few probe cells with values worked out on
// the host. Inputs are rebuilt for each dispatch, so one case leaves nothing for the next. The
// collider and lifetime tests keep the source point running, because emission is part of what they
// check. The force tests set intensity and force to zero, so the velocity read back comes from the
// body force alone. Rows count downwards, so an upward push is a negative y velocity.
class InjectControlTest : public InjectFixture {};

// Absolute tolerance. It has to stay well below the smallest effect under test: the long fade
// moves a density of 1 by only about 0.0023 in one step.
constexpr float TOL = 1e-4f;
constexpr float FORCE_SCALE = 2.0f;  // GRID_SCALE x PHYS_COMP
// N is widened before the multiplication, so the product is computed as size_t and not as int.
const std::size_t CELLS = static_cast<std::size_t>(N) * N;

// The tolerance is inclusive, so passing 0 demands equal values; the untouched and cleared cells
// are checked that way.
void expectFloat4Near(const cl_float4& got, const cl_float4& expect, float tol, const char* what) {
    for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(got.s[ch], expect.s[ch], tol) << what << " channel " << ch;
}

// Channel 3 is scaled with the colour because the fade takes density down together with it.
cl_float4 scaled(const cl_float4& v, float f) { return {{v.s[0] * f, v.s[1] * f, v.s[2] * f, v.s[3] * f}}; }

// ---------------------------------------------------------------------------

TEST_F(InjectControlTest, TwoWayColliderCellIsLeftAlone) {
    struct Case {
        const char* name;
        int32_t hasCollider;
        float occupancy;
        int32_t oneWayMode;
        bool touched;
    };
    // A cell is skipped only when a collider is in use, the mode is two-way and the occupancy is
    // strictly above 0.5. Each of the last three rows breaks one of those conditions and expects
    // the full effect.
    const Case cases[] = {
        {"two-way solid", 1, 0.6f, 0, false},
        {"occupancy 0.5 is not inside", 1, 0.5f, 0, true},
        {"one-way mode goes on", 1, 1.0f, 1, true},
        {"no collider in use", 0, 1.0f, 0, true},
    };
    const cl_float2 vel0 = {{0.25f, -0.5f}};
    const cl_float4 dye0 = {{0.3f, 0.3f, 0.3f, 0.5f}};
    for (const Case& c : cases) {
        InjectArgs a;
        a.gravity = 1.0f;
        a.hasCollider = c.hasCollider;
        a.oneWayMode = c.oneWayMode;
        InjectInputs in;
        in.vel.assign(CELLS, vel0);
        in.dye.assign(CELLS, dye0);
        // The old record is filled with 9s so that clearing shows. On zeroed input, a kernel that
        // never cleared the buffer would pass, above all in the collider cell, which is skipped
        // for everything else.
        in.emit.assign(CELLS, cl_float4{{9.0f, 9.0f, 9.0f, 9.0f}});
        in.collider.assign(CELLS, 0.0f);
        in.collider[cellIndex(CENTRE_CELL, CENTRE_CELL)] = c.occupancy;
        InjectOutputs out = inject(a, in);

        const std::size_t centre = cellIndex(CENTRE_CELL, CENTRE_CELL);
        // Gravity 1 gives 1 x 0.75 x 2 = 1.5 downwards. In a touched centre cell the point then
        // pushes up by 2, so y goes from -0.5 to -1.0.
        const float gravityPush = 1.0f * 0.75f * FORCE_SCALE;
        if (c.touched) {
            // Gravity, then the upward push of the stationary point.
            EXPECT_NEAR(out.vel[centre].s[1], vel0.s[1] + gravityPush - FORCE_SCALE, TOL) << c.name;
            EXPECT_NEAR(out.emit[centre].s[3], 0.5f, TOL) << c.name;
            EXPECT_NEAR(out.dye[centre].s[3], dye0.s[3] + 0.5f, TOL) << c.name;
        } else {
            // Exact comparison, since a skipped cell must keep its stored velocity bit for bit,
            // without even gravity added.
            EXPECT_EQ(out.vel[centre].s[0], vel0.s[0]) << c.name;
            EXPECT_EQ(out.vel[centre].s[1], vel0.s[1]) << c.name;
            expectFloat4Near(out.dye[centre], dye0, 0.0f, c.name);
            expectFloat4Near(out.emit[centre], cl_float4{}, 0.0f, c.name);
        }
        // Every other cell: cleared record, gravity only.
        const std::size_t far = cellIndex(10, 10);
        expectFloat4Near(out.emit[far], cl_float4{}, 0.0f, c.name);
        EXPECT_NEAR(out.vel[far].s[1], vel0.s[1] + gravityPush, TOL) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Lifetime in tens of seconds, fade half-life in fives. Time equal to the
// lifetime still emits; after it the dye (both grids) halves every fadeSec,
// unless the fade is 0.05 s or less. Body forces act throughout.

TEST_F(InjectControlTest, LifetimeStopsEmissionAndFadesBothGrids) {
    struct Case {
        const char* name;
        float life, fade, time;
        bool emits;
        float decay;
    };
    const float dt = 1.0f / 30.0f;
    // With the scales above, life 0.5 means 5 s and fade 0.2 means a half-life of 1 s, so one step
    // of 1/30 s leaves about 0.977 of the dye. Life 0.0009 is 0.009 s and counts as no lifetime,
    // hence emission at 100 s. Fade 0.01 is exactly the 0.05 s limit, so the dye stays while
    // emission has stopped.
    const Case cases[] = {
        {"no lifetime", 0.0f, 0.2f, 1000.0f, true, 1.0f},
        {"lifetime below 0.01 s is none", 0.0009f, 0.2f, 100.0f, true, 1.0f},
        {"time equal to the lifetime", 0.5f, 0.2f, 5.0f, true, 1.0f},
        {"first step after the lifetime", 0.5f, 0.2f, 5.0f + dt, false, std::pow(0.5f, dt / 1.0f)},
        {"long fade", 0.5f, 2.0f, 9.0f, false, std::pow(0.5f, dt / 10.0f)},
        {"fade of 0.05 s is none", 0.5f, 0.01f, 6.0f, false, 1.0f},
    };
    const cl_float4 dye0 = {{0.4f, 0.2f, 0.1f, 1.0f}};
    for (const Case& c : cases) {
        InjectArgs a;
        a.life = c.life;
        a.fade = c.fade;
        a.time = c.time;
        a.dt = dt;
        a.gravity = 1.0f;
        InjectInputs in;
        in.dye.assign(CELLS, dye0);
        in.dyeHi.assign(static_cast<std::size_t>(a.dyeN) * a.dyeN, dye0);
        InjectOutputs out = inject(a, in);

        const std::size_t centre = cellIndex(CENTRE_CELL, CENTRE_CELL);
        EXPECT_EQ(out.emit[centre].s[3] > 0.0f, c.emits) << c.name;
        // This cell lies far outside the one-cell disc of the source, so its dye can change only
        // through the fade.
        const std::size_t far = cellIndex(10, 10);
        expectFloat4Near(out.dye[far], scaled(dye0, c.decay), TOL, c.name);
        // With two fine cells per low cell along each axis, fine cell (21, 20) belongs to low cell
        // (10, 10), the one probed just above, so both grids must show the same decay.
        expectFloat4Near(out.dyeHi[cellIndex(21, 20, a.dyeN)], scaled(dye0, c.decay), TOL, c.name);
        EXPECT_NEAR(out.vel[far].s[1], 0.75f * FORCE_SCALE, TOL) << c.name;
    }
}

// The fade scales exactly the k x k fine block inside each low cell: a
// two-way collider cell keeps its block while the blocks around it fade.
TEST_F(InjectControlTest, FadeCoversTheFineBlockOfEachCell) {
    const int cx = 10;
    const int cy = 20;
    const cl_float4 dye0 = {{0.4f, 0.2f, 0.1f, 1.0f}};
    // Two ratios are run so that a block size fixed at 2 would fail. The kept block is 20..21 by
    // 40..41 for k = 2 and 40..43 by 80..83 for k = 4.
    for (int32_t k : {2, 4}) {
        InjectArgs a;
        a.dyeN = k * N;
        // A lifetime of 1 s and a time of 2 s put the step past the end of emission, where the
        // fade applies.
        a.life = 0.1f;
        a.fade = 0.2f;
        a.time = 2.0f;
        a.hasCollider = 1;
        InjectInputs in;
        in.dyeHi.assign(static_cast<std::size_t>(a.dyeN) * a.dyeN, dye0);
        in.collider.assign(CELLS, 0.0f);
        in.collider[cellIndex(cx, cy)] = 1.0f;
        InjectOutputs out = inject(a, in);

        const float decay = std::pow(0.5f, a.dt / 1.0f);
        struct Probe {
            int x, y;
            bool kept;
        };
        // The first two probes are opposite corners of the kept block. The next four sit one fine
        // cell outside its left, right, upper and lower sides, which catches a block shifted or
        // sized wrongly by one. The last shows that the fade reaches the far corner of the fine
        // grid.
        const Probe probes[] = {
            {k * cx, k * cy, true},
            {k * cx + k - 1, k * cy + k - 1, true},
            {k * cx - 1, k * cy, false},
            {k * cx + k, k * cy, false},
            {k * cx, k * cy - 1, false},
            {k * cx + k - 1, k * cy + k, false},
            {a.dyeN - 1, a.dyeN - 1, false},
        };
        for (const Probe& p : probes) {
            const cl_float4 got = out.dyeHi[cellIndex(p.x, p.y, a.dyeN)];
            EXPECT_NEAR(got.s[3], p.kept ? 1.0f : decay, TOL) << "k " << k << " at " << p.x << "," << p.y;
        }
    }
}

// ---------------------------------------------------------------------------
// Body forces, each with both force-scale factors.

float smoothstepAsWritten(float e0, float e1, float v) {
    // The edges may come in falling order, which OpenCL leaves undefined for its built-in
    // smoothstep. Numerator and denominator are then both negative: edges 10 and 6 give 1 at v =
    // 6, 0.5 at v = 8 and 0 at v = 10. Equal edges would divide by zero.
    const float t = std::fmin(std::fmax((v - e0) / (e1 - e0), 0.0f), 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

TEST_F(InjectControlTest, GravityWindAndBuoyancy) {
    struct Case {
        const char* name;
        float gravity, windX, windY, buoyancy;
        float vx, vy;
    };
    // Cells hold density 2 before the step.
    const Case cases[] = {
        {"gravity pushes down", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.5f},
        {"wind", 0.0f, 0.5f, -0.25f, 0.0f, 1.0f, -0.5f},
        {"buoyancy lifts by density", 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, -2.0f * 0.5f * 2.5f * 2.0f},
        {"buoyancy of 0.001 is skipped", 0.0f, 0.0f, 0.0f, 0.001f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        InjectArgs a;
        // With no intensity and no force the source point neither pushes nor adds density, which
        // would otherwise feed the buoyancy.
        a.intensity = 0.0f;
        a.force = 0.0f;
        a.gravity = c.gravity;
        a.windX = c.windX;
        a.windY = c.windY;
        a.buoyancy = c.buoyancy;
        InjectInputs in;
        // Buoyancy reads the density in channel 3: 2 x 0.5 x 2.5 x 2 = 5 upwards. At 0.001 the
        // same product would be 0.01, a hundred times the tolerance, so the skip is really tested.
        in.dye.assign(CELLS, cl_float4{{0.0f, 0.0f, 0.0f, 2.0f}});
        InjectOutputs out = inject(a, in);
        // Two opposite corners and an inner cell show that the forces cover the whole grid.
        for (std::size_t i : {cellIndex(0, 0), cellIndex(200, 300), cellIndex(N - 1, N - 1)}) {
            EXPECT_NEAR(out.vel[i].s[0], c.vx, TOL) << c.name;
            EXPECT_NEAR(out.vel[i].s[1], c.vy, TOL) << c.name;
        }
    }
}

// A positive swirl turns the flow clockwise around point 1's unrounded
// position, falling off by e every 66.7 cells.
TEST_F(InjectControlTest, SwirlTurnsClockwiseAroundPointOne) {
    struct Probe {
        int dx, dy;
    };
    const Probe probes[] = {{10, 0}, {0, 10}, {-30, 0}, {7, -24}};
    // The last value sits on the cutoff, which is strict, so no flow is expected from it.
    for (float swirl : {0.8f, -0.8f, 0.001f}) {
        InjectArgs a;
        a.intensity = 0.0f;
        a.force = 0.0f;
        // The fixture's default of a cell centre would put the swirl axis at 192.5 and make each
        // integer offset below wrong by half a cell.
        a.srcX = 0.5f;  // cell 192 exactly
        a.srcY = 0.5f;
        a.swirl = swirl;
        InjectOutputs out = inject(a);
        for (const Probe& p : probes) {
            // The small term keeps the division finite on the axis, so the expected values must
            // include it too. For swirl 0.8 at (10, 0) the falloff is about 0.861 and the gain 0.8
            // x 2 x 2 x 0.861 = 2.75, all of it downwards: right of the axis, clockwise flow goes
            // down.
            const float dist = std::sqrt(float(p.dx * p.dx + p.dy * p.dy)) + 0.001f;
            const float falloff = std::exp(-dist * 0.005f * 3.0f);
            const float gain = std::fabs(swirl) > 0.001f ? swirl * 2.0f * FORCE_SCALE * falloff : 0.0f;
            const cl_float2 v = out.vel[cellIndex(192 + p.dx, 192 + p.dy)];
            EXPECT_NEAR(v.s[0], -p.dy / dist * gain, TOL) << swirl << " at " << p.dx << "," << p.dy;
            EXPECT_NEAR(v.s[1], p.dx / dist * gain, TOL) << swirl << " at " << p.dx << "," << p.dy;
        }
    }
}

// The wiggle column: gated above the source, inside a cone that widens
// upwards (a falling smoothstep edge, full strength on the axis).
TEST_F(InjectControlTest, WiggleActsInsideTheColumnAboveThePoint) {
    const float srcPx = 192.0f;
    const float srcPy = 300.0f;
    const float wiggle = 0.7f;
    const float time = 0.3f;
    // Host model of the column force. h is the height above the source as a fraction of 179.2
    // cells, clamped to 0..1, and it drives both the cone's width and the three force terms.
    auto expected = [&](float x, float y) {
        const float horizDist = std::fabs(x - srcPx);
        const float heightAbove = srcPy - y;
        const float h = std::fmin(std::fmax(heightAbove / (256.0f * 0.7f), 0.0f), 1.0f);
        // The gate opens 2 cells below the source and is full 16 cells above it. The probe 5 cells
        // above gets about 0.34, while the one 3 cells below gets 0.
        const float gate = smoothstepAsWritten(-2.0f, 16.0f, heightAbove);
        cl_float2 v = {{0.0f, 0.0f}};
        if (gate <= 0.01f) return v;
        // The cone's radius grows from 7.68 to 51.2 cells. At 50 cells above, h is 0.279 and R
        // about 19.8, so 12 cells off axis acts and 30 does not.
        const float R = 7.68f + (51.2f - 7.68f) * h;
        const float influence = smoothstepAsWritten(R, 0.6f * R, horizDist) * gate;
        if (influence <= 0.001f) return v;
        // The sideways sway vanishes at both ends of the column and is full between h = 0.15 and
        // 0.7.
        const float rotCurve = smoothstepAsWritten(0.0f, 0.15f, h) * (1.0f - smoothstepAsWritten(0.7f, 1.0f, h));
        v.s[0] += std::sin(time * 4.0f + h * 10.0f) * rotCurve * wiggle * 4.0f * influence * FORCE_SCALE;
        // The pull points back to the axis from either side. On the axis itself the comparison is
        // false, so the sign is +1 and the cell is pushed right.
        const float pullSign = x > srcPx ? -1.0f : 1.0f;
        v.s[0] += pullSign * (1.0f - h * h) * wiggle * 1.5f * influence * FORCE_SCALE;
        v.s[1] -= h * h * (1.0f - h * h * h) * wiggle * 6.0f * influence * FORCE_SCALE;
        return v;
    };
    InjectArgs a;
    a.intensity = 0.0f;
    a.force = 0.0f;
    a.srcX = srcPx / N;
    a.srcY = srcPy / N;
    a.wiggle = wiggle;
    a.time = time;
    InjectOutputs out = inject(a);

    struct Probe {
        const char* name;
        int x, y;
        bool acts;
    };
    const Probe probes[] = {
        {"on the axis, 50 above", 192, 250, true},
        {"off axis inside the cone", 204, 250, true},
        {"left of the axis", 180, 250, true},
        {"near the top", 192, 140, true},
        {"source row, gate rising", 192, 295, true},
        {"outside the cone", 222, 250, false},
        {"below the source", 192, 303, false},
    };
    for (const Probe& p : probes) {
        const cl_float2 expect = expected(float(p.x), float(p.y));
        const cl_float2 got = out.vel[cellIndex(p.x, p.y)];
        // Checks the model against the table first, so that a probe meant to act cannot pass by
        // comparing zero with zero.
        EXPECT_EQ(std::fabs(expect.s[0]) + std::fabs(expect.s[1]) > 1e-3f, p.acts) << p.name;
        EXPECT_NEAR(got.s[0], expect.s[0], 1e-3f) << p.name;
        EXPECT_NEAR(got.s[1], expect.s[1], 1e-3f) << p.name;
    }
}

}  // namespace
}  // namespace zarnet::test
