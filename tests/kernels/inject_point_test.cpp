// Source points of zarnet_inject: direction, disc, movement rule, launch
// speed and the deposit blend.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/kernels/inject_fixture.h"

namespace zarnet::test {
namespace {

// The tests place one or both source points, run a single step and read the velocity, dye and
// emission record at chosen cells. Strength, the falloff from 1 at a disc's centre to 0 at its
// rim, is recovered from the recorded density and then used to check the push or the disc's shape.
// The fixture's default disc has a radius of one cell with a strict rim, so by default only the
// centre cell emits, and tests needing neighbours widen it by radius or movement. The blend tests
// use that single cell to check colour weights and deposit order.
class InjectPointTest : public InjectFixture {};

constexpr float TOL = 1e-4f;
constexpr float FORCE_SCALE = 2.0f;  // GRID_SCALE x PHYS_COMP

float sq(float v) { return v * v; }

// Strength of a point's deposit, read back from its density.
float strengthOf(const cl_float4& emit, float intensity = 1.0f, float launchSpeed = 1.0f) {
    // Inverts density = 0.5 x intensity x sqrt(launchSpeed) x strength. Both arguments must match
    // the run's settings, and neither may be zero, since the result would then be a division by
    // zero.
    return emit.s[3] / (0.5f * intensity * std::sqrt(launchSpeed));
}

// Counts by density alone; a cell that recorded colour with zero density is not emitting.
int emittingCells(const std::vector<cl_float4>& emit) {
    int count = 0;
    for (const cl_float4& e : emit) count += e.s[3] > 0.0f ? 1 : 0;
    return count;
}

// ---------------------------------------------------------------------------
// A stationary point pushes along its direction angle, every cell of its disc
// alike when there is no spread; both points read their own angle.

struct DirectionCase {
    const char* name;
    float rotDeg;
    float dx, dy;
};

class StationaryDirectionTest : public InjectFixture,
                                public ::testing::WithParamInterface<DirectionCase> {};

// The push is compared with the strength read back from the same cell, so the test holds for any
// falloff shape as long as velocity and density share it.
TEST_P(StationaryDirectionTest, PushesAlongTheAngleInEveryCell) {
    const DirectionCase& c = GetParam();
    InjectArgs a;
    a.force = 1.5f;
    a.intensity = 2.0f;
    // The radius has to exceed the farthest probe, about 6.4 cells from its point. The two points
    // are far enough apart for their discs not to overlap, so each probe sees one point only.
    a.emitRadius = 0.5f;  // 10.24 cells
    a.rotationDeg = c.rotDeg;
    a.enablePoint2 = 1;
    a.rotation2Deg = c.rotDeg;
    InjectOutputs out = inject(a);

    // This is 6 at full strength. The probe at offset (3, 4) is 5 cells out, with strength (1 - 5
    // / 10.24)^2 = 0.262, and so expects a push of about 1.57.
    const float baseMag = 1.5f * 2.0f * FORCE_SCALE;
    const int probes[][2] = {{CENTRE_CELL, CENTRE_CELL}, {CENTRE_CELL + 3, CENTRE_CELL + 4},
                             {CENTRE_CELL - 6, CENTRE_CELL + 2}, {96, 96}, {100, 91}};
    for (const auto& p : probes) {
        const std::size_t i = cellIndex(p[0], p[1]);
        const float strength = strengthOf(out.emit[i], a.intensity);
        // Stops the test if the cell did not emit: with strength 0 the expected push would be 0
        // too, and the checks below would say nothing about direction.
        ASSERT_GT(strength, 0.0f) << p[0] << "," << p[1];
        EXPECT_NEAR(out.vel[i].s[0], baseMag * strength * c.dx, TOL) << p[0] << "," << p[1];
        EXPECT_NEAR(out.vel[i].s[1], baseMag * strength * c.dy, TOL) << p[0] << "," << p[1];
    }
    // Fixes the absolute scale, which the comparisons above cannot do because they take the
    // strength from the output.
    EXPECT_NEAR(strengthOf(out.emit[cellIndex(CENTRE_CELL, CENTRE_CELL)], a.intensity), 1.0f, TOL);
}

// Angles start at left and turn clockwise on the grid, where up is negative y.
INSTANTIATE_TEST_SUITE_P(Angles, StationaryDirectionTest,
                         ::testing::Values(DirectionCase{"Left", 0.0f, -1.0f, 0.0f},
                                           DirectionCase{"Up", 90.0f, 0.0f, -1.0f},
                                           DirectionCase{"Right", 180.0f, 1.0f, 0.0f},
                                           DirectionCase{"Down", 270.0f, 0.0f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The disc: radius max(1, emitRadius x 20.48) cells, strict rim, quadratic
// falloff, centre truncated toward zero.

TEST_F(InjectPointTest, DiscStrengthFallsQuadraticallyToAStrictRim) {
    struct Case {
        float emitRadius;
        int dx, dy;
        float strength;
    };
    const float r05 = 0.5f * 256.0f * 0.08f;  // 10.24
    // Radius setting 0 is raised to one cell, and a neighbour at distance 1 lies on the strict
    // rim, so it gets nothing. For 0.5, offsets (10, 0) and (6, -8) are both 10 cells out and must
    // agree at about 0.00055, which shows that the distance is Euclidean.
    const Case cases[] = {
        {0.0f, 0, 0, 1.0f},
        {0.0f, 1, 0, 0.0f},
        {0.0f, 0, -1, 0.0f},
        {0.5f, 0, 0, 1.0f},
        {0.5f, 10, 0, sq(1.0f - 10.0f / r05)},
        {0.5f, 6, -8, sq(1.0f - 10.0f / r05)},
        {0.5f, -7, -7, sq(1.0f - std::sqrt(98.0f) / r05)},
        {0.5f, 0, 11, 0.0f},
    };
    for (float radius : {0.0f, 0.5f}) {
        InjectArgs a;
        a.emitRadius = radius;
        InjectOutputs out = inject(a);
        if (radius == 0.0f) {
            // The table probes only two neighbours; the count covers the whole grid.
            EXPECT_EQ(emittingCells(out.emit), 1);
        }
        for (const Case& c : cases) {
            // One dispatch serves all rows of a radius. The exact comparison works because both
            // sides come from the same literals.
            if (c.emitRadius != radius) continue;
            const std::size_t i = cellIndex(CENTRE_CELL + c.dx, CENTRE_CELL + c.dy);
            EXPECT_NEAR(strengthOf(out.emit[i]), c.strength, TOL) << c.dx << "," << c.dy;
            // The colour carries the falloff; the dye takes the deposit whole.
            EXPECT_NEAR(out.emit[i].s[1], a.tint().s[1] * c.strength, TOL);
            // The dye started empty, so its density after the step equals the recorded deposit.
            EXPECT_NEAR(out.dye[i].s[3], out.emit[i].s[3], TOL);
        }
    }
}

TEST_F(InjectPointTest, CentreTruncatesTowardZeroAndOffGridDiscsStillEmit) {
    struct Case {
        const char* name;
        float u;
        float emitRadius;
        int x;  // probe column, on row CENTRE_CELL
        float strength;
    };
    const float r01 = 0.1f * 256.0f * 0.08f;  // 2.048
    // The first two rows separate truncation from its alternatives: flooring would put the centre
    // at -1 in the first, and rounding would put it at 151 in the second. In the last two the
    // centre is column N, so N - 1 is one cell away and gets (1 - 1 / 2.048)^2 = 0.262, while N -
    // 3 is outside the disc.
    const Case cases[] = {
        {"just below zero gives cell 0", -0.001f, 0.0f, 0, 1.0f},
        {"fraction of a cell truncates", (150.0f + 0.95f) / N, 0.0f, 150, 1.0f},
        {"centre one cell beyond the edge", (N + 0.5f) / N, 0.1f, N - 1, sq(1.0f - 1.0f / r01)},
        {"centre beyond the edge, far cell", (N + 0.5f) / N, 0.1f, N - 3, 0.0f},
    };
    for (const Case& c : cases) {
        InjectArgs a;
        a.srcX = c.u;
        a.emitRadius = c.emitRadius;
        InjectOutputs out = inject(a);
        EXPECT_NEAR(strengthOf(out.emit[cellIndex(c.x, CENTRE_CELL)]), c.strength, TOL) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Movement above 0.5 cells switches to the moving rule: push along the path,
// speed factor saturating at 5, wake-widened disc. Launch speed scales the
// density by its root and the momentum linearly.

struct MoveCase {
    const char* name;
    float mx, my;
    float launchSpeed;
    bool moving;
};

class MovementTest : public InjectFixture, public ::testing::WithParamInterface<MoveCase> {};

// The expected force, radius and density are rebuilt from the case, with the wake and front
// factors set away from 1 so that leaving either out would show. Only the moving rule uses them.
TEST_P(MovementTest, ForceRadiusAndDensity) {
    const MoveCase& c = GetParam();
    InjectArgs a;
    a.force = 1.25f;
    a.intensity = 0.8f;
    a.frontBombe = 1.5f;
    a.wakeWidth = 2.0f;
    a.rotationDeg = 90.0f;
    a.forceDirX = c.mx;
    a.forceDirY = c.my;
    a.launchSpeed = c.launchSpeed;
    InjectOutputs out = inject(a);

    // May be zero for the stationary cases; it is a divisor only in the moving branch, where it is
    // above 0.5.
    const float m = std::sqrt(c.mx * c.mx + c.my * c.my);
    float fx = 0.0f;
    float fy = 0.0f;
    float radius = 1.0f;
    if (c.moving) {
        const float speedFactor = std::fmin(m * 0.5f, 5.0f);
        // For the move (-3, 4), m is 5 and the speed factor 2.5, so the splat is 1.25 x 0.8 x 2 x
        // 2.5 x 1.5 = 7.5, split into (-4.5, 6).
        const float splat = a.force * a.intensity * FORCE_SCALE * speedFactor * a.frontBombe * c.launchSpeed;
        fx = c.mx / m * splat;
        fy = c.my / m * splat;
        // The widening does not saturate with the speed factor: a move of 10 gives radius 3.4 and
        // one of 20 gives 5.8, though both push with 15.
        radius *= 1.0f + a.wakeWidth * m * 0.12f;
    } else {
        const float baseMag = a.force * a.intensity * FORCE_SCALE;
        // The cutoff is strict, so 1.01 adds no boost to the push, although the density still
        // takes its root. Launch speed 4 gives a boost of 3 and a push of -2 x 4 = -8.
        const float boost = c.launchSpeed > 1.01f ? c.launchSpeed - 1.0f : 0.0f;
        fy = -baseMag * (1.0f + boost);
    }
    const std::size_t centre = cellIndex(CENTRE_CELL, CENTRE_CELL);
    EXPECT_NEAR(out.vel[centre].s[0], fx, 1e-3f);
    EXPECT_NEAR(out.vel[centre].s[1], fy, 1e-3f);
    EXPECT_NEAR(out.emit[centre].s[3], 0.5f * a.intensity * std::sqrt(c.launchSpeed), TOL);

    // The next cell shows the disc's width. At radius 1 it sits on the rim and gets 0; a move of 5
    // widens the disc to 2.2 cells and gives it about 0.3.
    const float neighbour = radius > 1.0f ? sq(1.0f - 1.0f / radius) : 0.0f;
    EXPECT_NEAR(strengthOf(out.emit[cellIndex(CENTRE_CELL + 1, CENTRE_CELL)], a.intensity, c.launchSpeed),
                neighbour, TOL);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovementTest,
    ::testing::Values(MoveCase{"HalfCellIsStationary", 0.5f, 0.0f, 1.0f, false},
                      MoveCase{"HalfCellUpIsStationary", 0.0f, -0.5f, 1.0f, false},
                      MoveCase{"AboveHalfCellMoves", 0.6f, 0.0f, 1.0f, true},
                      MoveCase{"Diagonal", -3.0f, 4.0f, 1.0f, true},
                      MoveCase{"SaturatesAtTen", 10.0f, 0.0f, 1.0f, true},
                      MoveCase{"SaturatedBeyondTen", 12.0f, -16.0f, 1.0f, true},
                      MoveCase{"LaunchBarelyAboveOneNoBoost", 0.0f, 0.0f, 1.01f, false},
                      MoveCase{"LaunchFourStationary", 0.0f, 0.0f, 4.0f, false},
                      MoveCase{"LaunchFourMoving", 3.0f, 0.0f, 4.0f, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The deposit blend: quadratic colour mix with weight t = v / (min(old, 2) + v),
// density summed uncapped, and the deposit recorded in emit_buf.

TEST_F(InjectPointTest, DepositBlendsColourWithCappedOldDensity) {
    struct Case {
        const char* name;
        cl_float4 old;
        float intensity;
        float t;
    };
    // Intensity 2 deposits v = 1, so old density 10 gives 1 / (2 + 1) and old density 1 gives 1 /
    // (1 + 1). With nothing deposited on an empty cell the formula is 0 / 0, and the expected
    // weight is 1: the cell takes the tint at density 0.
    const Case cases[] = {
        {"empty cell takes the colour", {{0.0f, 0.0f, 0.0f, 0.0f}}, 1.0f, 1.0f},
        {"density 10 counts as 2", {{1.0f, 0.0f, 0.5f, 10.0f}}, 2.0f, 1.0f / 3.0f},
        {"density 1 below the cap", {{1.0f, 0.0f, 0.5f, 1.0f}}, 2.0f, 0.5f},
        {"zero deposit on zero density", {{0.0f, 0.0f, 0.0f, 0.0f}}, 0.0f, 1.0f},
        {"zero deposit on dye keeps it", {{1.0f, 0.0f, 0.5f, 1.0f}}, 0.0f, 0.0f},
    };
    const cl_float3 tint = {{0.2f, 0.9f, 0.4f}};
    for (const Case& c : cases) {
        InjectArgs a;
        a.intensity = c.intensity;
        a.setTint(tint);
        InjectInputs in;
        in.dye.assign(static_cast<std::size_t>(N) * N, cl_float4{});
        in.dye[cellIndex(CENTRE_CELL, CENTRE_CELL)] = c.old;
        InjectOutputs out = inject(a, in);

        const float deposit = 0.5f * c.intensity;
        const cl_float4 got = out.dye[cellIndex(CENTRE_CELL, CENTRE_CELL)];
        const cl_float4 emit = out.emit[cellIndex(CENTRE_CELL, CENTRE_CELL)];
        for (int ch = 0; ch < 3; ++ch) {
            // Mixing is done on squares. For green in the density 10 case this gives sqrt(0.81 /
            // 3) = 0.52, where a linear mix would give 0.3.
            const float expect = std::sqrt(sq(c.old.s[ch]) * (1.0f - c.t) + sq(tint.s[ch]) * c.t);
            EXPECT_NEAR(got.s[ch], expect, TOL) << c.name << " channel " << ch;
            // The record holds the tint unblended, whatever dye the cell already had, and even
            // when the deposit is zero.
            EXPECT_NEAR(emit.s[ch], tint.s[ch], TOL) << c.name << " channel " << ch;
        }
        // The cap applies only to the blend weight; density 10 plus a deposit of 1 must read 11.
        EXPECT_NEAR(got.s[3], c.old.s[3] + deposit, TOL) << c.name;
        EXPECT_NEAR(emit.s[3], deposit, TOL) << c.name;
    }
}

// Point 2 deposits before point 1; each blend sees the one before it.
TEST_F(InjectPointTest, PointTwoDepositsBeforePointOne) {
    InjectArgs a;
    a.enablePoint2 = 1;
    a.srcX2 = a.srcX;
    a.srcY2 = a.srcY;
    // Two equal deposits at or below the cap would blend at t = 0.5 in either order, and the test
    // could not tell which came first.
    a.intensity = 6.0f;  // density 3 per deposit, above the cap of 2
    a.setTint({{1.0f, 0.0f, 0.0f}});
    a.setTint2({{0.0f, 0.0f, 1.0f}});
    InjectOutputs out = inject(a);

    // Point 2 fills the empty cell (t = 1); point 1 then blends in at
    // t = 3 / (2 + 3). The other order would swap red and blue.
    const cl_float4 got = out.dye[cellIndex(CENTRE_CELL, CENTRE_CELL)];
    EXPECT_NEAR(got.s[0], std::sqrt(0.6f), TOL);
    EXPECT_NEAR(got.s[2], std::sqrt(0.4f), TOL);
    EXPECT_NEAR(got.s[3], 6.0f, TOL);
    const cl_float4 emit = out.emit[cellIndex(CENTRE_CELL, CENTRE_CELL)];
    // The record adds up the two points' colours and densities without blending, so red and blue
    // both reach 1 here and the order leaves no trace.
    EXPECT_NEAR(emit.s[0], 1.0f, TOL);
    EXPECT_NEAR(emit.s[2], 1.0f, TOL);
    EXPECT_NEAR(emit.s[3], 6.0f, TOL);
}

}  // namespace
}  // namespace zarnet::test
