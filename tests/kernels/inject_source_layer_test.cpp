// Source-layer emission of zarnet_inject: direction from the map turned by
// the rotation, spread, flicker, deposit, and how it shares the grid with the
// two source points.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/kernels/inject_fixture.h"

namespace zarnet::test {
namespace {

class SourceLayerTest : public InjectFixture {};

constexpr float TOL = 1e-4f;
constexpr float FORCE_SCALE = 2.0f;  // GRID_SCALE x PHYS_COMP
const std::size_t CELLS = static_cast<std::size_t>(N) * N;

constexpr int LAYER_X = 150;
constexpr int LAYER_Y = 170;

float flicker(float time, int x, int y) {
    return std::sin(time * 2.0f + float(x) * 0.03f + float(y) * 0.07f) * 0.5f + 0.5f;
}

// A source layer covering one cell, emitting upwards with strength ex.
InjectInputs layerCell(float ex, cl_float4 colour = {{0.2f, 0.4f, 0.6f, 0.0f}}) {
    InjectInputs in;
    in.edgeMap.assign(CELLS, cl_float4{});
    in.edgeMap[cellIndex(LAYER_X, LAYER_Y)] = {{ex, 0.0f, -1.0f, 0.0f}};
    in.colorMap.assign(CELLS, cl_float4{});
    in.colorMap[cellIndex(LAYER_X, LAYER_Y)] = colour;
    return in;
}

InjectArgs layerArgs() {
    InjectArgs a;
    a.hasEdgeMap = 1;
    a.time = 0.7f;
    a.intensity = 1.5f;
    a.force = 0.75f;
    return a;
}

// ---------------------------------------------------------------------------
// rotationDeg 90 keeps the map's direction, larger angles turn it clockwise.
// Momentum is linear in launch speed, density grows with its root.

struct LayerDirectionCase {
    const char* name;
    float rotDeg;
    float launchSpeed;
    float dx, dy;
};

class LayerDirectionTest : public InjectFixture, public ::testing::WithParamInterface<LayerDirectionCase> {};

TEST_P(LayerDirectionTest, TurnsTheMapDirectionAndScalesByStrength) {
    const LayerDirectionCase& c = GetParam();
    InjectArgs a = layerArgs();
    a.rotationDeg = c.rotDeg;
    a.launchSpeed = c.launchSpeed;
    const float ex = 0.8f;
    InjectOutputs out = inject(a, layerCell(ex));

    const std::size_t i = cellIndex(LAYER_X, LAYER_Y);
    const float es = ex * a.intensity * (0.3f + 0.7f * flicker(a.time, LAYER_X, LAYER_Y));
    const float push = a.force * es * FORCE_SCALE * c.launchSpeed;
    EXPECT_NEAR(out.vel[i].s[0], c.dx * push, 1e-3f);
    EXPECT_NEAR(out.vel[i].s[1], c.dy * push, 1e-3f);
    EXPECT_NEAR(out.emit[i].s[3], es * 0.40f * std::sqrt(c.launchSpeed), TOL);
    // Color mode: the tint scaled by es.
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(out.emit[i].s[ch], a.tint().s[ch] * es, TOL) << ch;
}

INSTANTIATE_TEST_SUITE_P(Angles, LayerDirectionTest,
                         ::testing::Values(LayerDirectionCase{"KeepsMapDirection", 90.0f, 1.0f, 0.0f, -1.0f},
                                           LayerDirectionCase{"TurnsClockwise", 180.0f, 1.0f, 1.0f, 0.0f},
                                           LayerDirectionCase{"TurnsAnticlockwise", 0.0f, 1.0f, -1.0f, 0.0f},
                                           LayerDirectionCase{"Reverses", 270.0f, 1.0f, 0.0f, 1.0f},
                                           LayerDirectionCase{"LaunchFour", 90.0f, 4.0f, 0.0f, -1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The spread turns the direction by at most half the spread either way and
// keeps its length; below 0.01 degrees it is skipped.
TEST_F(SourceLayerTest, LayerSpreadTurnsWithinHalfTheSpread) {
    for (float spread : {0.005f, 40.0f}) {
        InjectArgs a = layerArgs();
        a.spreadDeg = spread;
        InjectInputs in;
        in.edgeMap.assign(CELLS, cl_float4{{1.0f, 0.0f, -1.0f, 0.0f}});
        in.colorMap.assign(CELLS, cl_float4{});
        InjectOutputs out = inject(a, in);
        float largest = 0.0f;
        for (int y = 100; y < 110; ++y) {
            for (int x = 100; x < 110; ++x) {
                const cl_float2 v = out.vel[cellIndex(x, y)];
                const float es = out.emit[cellIndex(x, y)].s[3] / 0.40f;
                const float turn = std::atan2(v.s[0], -v.s[1]) * 180.0f / 3.14159265f;
                EXPECT_NEAR(std::hypot(v.s[0], v.s[1]), a.force * es * FORCE_SCALE, 1e-3f);
                EXPECT_LE(std::fabs(turn), spread / 2.0f + 1e-3f) << x << "," << y;
                largest = std::fmax(largest, std::fabs(turn));
            }
        }
        if (spread > 1.0f) {
            EXPECT_GT(largest, 5.0f);
        } else {
            EXPECT_EQ(largest, 0.0f);
        }
    }
}

// ---------------------------------------------------------------------------
// Where a source layer is in use, point 1 never emits, with or without
// coverage; point 2 still does and deposits first.

TEST_F(SourceLayerTest, LayerReplacesPointOneButNotPointTwo) {
    struct Case {
        const char* name;
        float ex;
        bool layerEmits;
    };
    const Case cases[] = {
        {"coverage 0.01 emits nothing", 0.01f, false},
        {"coverage above 0.01 emits", 0.02f, true},
    };
    for (const Case& c : cases) {
        InjectArgs a = layerArgs();
        a.srcX = cellCentre(LAYER_X);
        a.srcY = cellCentre(LAYER_Y);
        a.enablePoint2 = 1;
        InjectOutputs out = inject(a, layerCell(c.ex));

        const std::size_t i = cellIndex(LAYER_X, LAYER_Y);
        const float es = c.ex * a.intensity * (0.3f + 0.7f * flicker(a.time, LAYER_X, LAYER_Y));
        EXPECT_NEAR(out.emit[i].s[3], c.layerEmits ? es * 0.40f : 0.0f, TOL) << c.name;
        EXPECT_NEAR(out.emit[cellIndex(96, 96)].s[3], 0.5f * a.intensity, TOL) << c.name;
    }
}

TEST_F(SourceLayerTest, PointTwoDepositsBeforeTheLayer) {
    InjectArgs a = layerArgs();
    a.intensity = 6.0f;  // both deposits above the density cap of 2
    a.enablePoint2 = 1;
    a.srcX2 = cellCentre(LAYER_X);
    a.srcY2 = cellCentre(LAYER_Y);
    a.setTint({{1.0f, 0.0f, 0.0f}});
    a.setTint2({{0.0f, 0.0f, 1.0f}});
    InjectOutputs out = inject(a, layerCell(1.0f));

    const std::size_t i = cellIndex(LAYER_X, LAYER_Y);
    const float es = a.intensity * (0.3f + 0.7f * flicker(a.time, LAYER_X, LAYER_Y));
    const float layerDensity = es * 0.40f;
    const float t = layerDensity / (2.0f + layerDensity);  // point 2 left density 3
    EXPECT_NEAR(out.dye[i].s[0], std::sqrt(es * es * t), 1e-3f);
    EXPECT_NEAR(out.dye[i].s[2], std::sqrt(1.0f - t), 1e-3f);
    EXPECT_NEAR(out.dye[i].s[3], 3.0f + layerDensity, 1e-3f);
}

// Original mode takes the colour map at the cell and ignores Color Random.
TEST_F(SourceLayerTest, LayerOriginalColourComesFromTheMap) {
    InjectArgs a = layerArgs();
    a.colorMode = 1;
    a.randomAngDeg = 90.0f;
    const cl_float4 colour = {{0.9f, 0.1f, 0.3f, 0.0f}};
    InjectOutputs out = inject(a, layerCell(1.0f, colour));
    const cl_float4 e = out.emit[cellIndex(LAYER_X, LAYER_Y)];
    const float es = e.s[3] / 0.40f;
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(e.s[ch], colour.s[ch] * es, TOL) << ch;
}

}  // namespace
}  // namespace zarnet::test
