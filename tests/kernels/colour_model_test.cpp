// The emission colour of zarnet_inject: the five colour modes and the Color
// Random hue rotation, for both source points and the source layer. Colours
// are read from emit_buf, divided by the deposit's strength.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/kernels/inject_fixture.h"

namespace zarnet::test {
namespace {

class ColourModelTest : public InjectFixture {};

constexpr float TOL = 1e-4f;
constexpr float PI = 3.14159265f;
const std::size_t CELLS = static_cast<std::size_t>(N) * N;

struct Rgb {
    float r, g, b;
};

Rgb rgb(const cl_float3& c) { return {c.s[0], c.s[1], c.s[2]}; }

// Colour of a point's deposit at a cell (intensity 1, launch speed 1).
Rgb colourAt(const InjectOutputs& out, int x, int y) {
    const cl_float4 e = out.emit[cellIndex(x, y)];
    const float strength = e.s[3] / 0.5f;
    EXPECT_GT(strength, 0.0f) << "no deposit at " << x << "," << y;
    return {e.s[0] / strength, e.s[1] / strength, e.s[2] / strength};
}

void expectRgbNear(const Rgb& got, const Rgb& expect, float tol, const std::string& what) {
    EXPECT_NEAR(got.r, expect.r, tol) << what;
    EXPECT_NEAR(got.g, expect.g, tol) << what;
    EXPECT_NEAR(got.b, expect.b, tol) << what;
}

float luma(const Rgb& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// Random Color hue wheel, for cells with small coordinates where the sine of
// the device agrees closely with the host's.
Rgb hueWheel(float hue) {
    const float h6 = hue * 6.0f;
    const float xC = 1.0f - std::fabs(std::fmod(h6, 2.0f) - 1.0f);
    if (h6 < 1.0f) return {1.0f, xC, 0.0f};
    if (h6 < 2.0f) return {xC, 1.0f, 0.0f};
    if (h6 < 3.0f) return {0.0f, 1.0f, xC};
    if (h6 < 4.0f) return {0.0f, xC, 1.0f};
    if (h6 < 5.0f) return {xC, 0.0f, 1.0f};
    return {1.0f, 0.0f, xC};
}

Rgb randomColour(int x, int y, float time, float mixDeg, float k) {
    const float rs = std::sin(float(x) * 4.37f + float(y) * 2.91f + k) * 0.5f + 0.5f;
    return hueWheel(std::fmod(time * 0.5f + rs + mixDeg / 360.0f, 1.0f));
}

Rgb rotateHue(const Rgb& c, int x, int y, float time, float rndDeg, float k) {
    const float p = std::sin(float(x) * 7.23f + float(y) * 3.91f + time * 2.0f + k) * 0.5f + 0.5f;
    const float phi = (p - 0.5f) * 2.0f * rndDeg * PI / 180.0f;
    const float l = luma(c);
    const float cb = c.b - l;
    const float cr = c.r - l;
    const float ncb = cb * std::cos(phi) - cr * std::sin(phi);
    const float ncr = cb * std::sin(phi) + cr * std::cos(phi);
    const float r = std::clamp(ncr + l, 0.0f, 1.0f);
    const float b = std::clamp(ncb + l, 0.0f, 1.0f);
    return {r, std::clamp((l - 0.299f * r - 0.114f * b) / 0.587f, 0.0f, 1.0f), b};
}

// Point 1 at the centre, point 2 at cell 96, each with its own colour set.
InjectArgs twoPoints(int32_t mode, float time, float mixDeg, float rndDeg) {
    InjectArgs a;
    a.enablePoint2 = 1;
    a.colorMode = mode;
    a.colorMode2 = mode;
    a.time = time;
    a.mixAngDeg = mixDeg;
    a.mixAngDeg2 = mixDeg;
    a.randomAngDeg = rndDeg;
    a.randomAngDeg2 = rndDeg;
    a.setColourA({{0.9f, 0.2f, 0.1f}});
    a.setColourB({{0.1f, 0.3f, 0.8f}});
    a.setTint({{0.3f, 0.7f, 0.5f}});
    a.setColourA2({{0.8f, 0.8f, 0.1f}});
    a.setColourB2({{0.2f, 0.9f, 0.9f}});
    a.setTint2({{0.6f, 0.1f, 0.6f}});
    return a;
}

// ---------------------------------------------------------------------------
// Modes whose colour is a fixed mix of the set: wA A + wB B + wT tint + wW white.

struct MixCase {
    const char* name;
    int32_t mode;
    float time, mixDeg, rndDeg;
    float wA, wB, wT, wW;
};

class FixedColourModeTest : public InjectFixture, public ::testing::WithParamInterface<MixCase> {};

TEST_P(FixedColourModeTest, EachPointUsesItsOwnSet) {
    const MixCase& c = GetParam();
    const InjectArgs a = twoPoints(c.mode, c.time, c.mixDeg, c.rndDeg);
    const InjectOutputs out = inject(a);
    auto expect = [&](const cl_float3& A, const cl_float3& B, const cl_float3& T) {
        Rgb e{};
        float* dst[3] = {&e.r, &e.g, &e.b};
        for (int ch = 0; ch < 3; ++ch) *dst[ch] = c.wA * A.s[ch] + c.wB * B.s[ch] + c.wT * T.s[ch] + c.wW;
        return e;
    };
    expectRgbNear(colourAt(out, CENTRE_CELL, CENTRE_CELL), expect(a.colourA(), a.colourB(), a.tint()), TOL,
                  "point 1");
    expectRgbNear(colourAt(out, 96, 96), expect(a.colourA2(), a.colourB2(), a.tint2()), TOL, "point 2");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FixedColourModeTest,
    ::testing::Values(
        // gradientPeriod 1.5 s
        MixCase{"OriginalIsWhite", 1, 0.4f, 0.0f, 0.0f, 0, 0, 0, 1},
        MixCase{"OriginalNeverRotates", 1, 0.4f, 0.0f, 90.0f, 0, 0, 0, 1},
        MixCase{"ColorIsTheTint", 2, 0.4f, 0.0f, 0.0f, 0, 0, 1, 0},
        MixCase{"GradientStartsAtB", 5, 0.0f, 0.0f, 0.0f, 0, 1, 0, 0},
        MixCase{"GradientMidPeriodIsA", 5, 0.75f, 0.0f, 0.0f, 1, 0, 0, 0},
        MixCase{"GradientQuarterIsHalfway", 5, 0.375f, 0.0f, 0.0f, 0.5f, 0.5f, 0, 0},
        MixCase{"GradientFullPeriodIsB", 5, 1.5f, 0.0f, 0.0f, 0, 1, 0, 0},
        MixCase{"GradientMix360IsMix0", 5, 0.0f, 360.0f, 0.0f, 0, 1, 0, 0},
        MixCase{"GradientMix180ShiftsHalf", 5, 0.0f, 180.0f, 0.0f, 1, 0, 0, 0},
        // fmod keeps the sign: phase -0.25 gives tri 1.5, where the ease is 0.
        MixCase{"GradientNegativePhase", 5, 0.0f, -90.0f, 0.0f, 1, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Random Color: saturated hues from a per-cell phase that differs between the
// points, cycling every 2 s; mix 360 is mix 0.

TEST_F(ColourModelTest, RandomColourFollowsTheHueWheel) {
    struct Case {
        float time, mixDeg;
    };
    // The mixes walk the hue through every sextant; -720 makes it negative.
    const Case cases[] = {{0.3f, 0.0f},   {0.3f, 60.0f},  {0.3f, 120.0f}, {0.3f, 180.0f},
                          {0.3f, 240.0f}, {0.3f, 300.0f}, {1.1f, 30.0f},  {0.0f, -720.0f}};
    const int x1 = 5, y1 = 7, x2 = 9, y2 = 4;
    for (const Case& c : cases) {
        InjectArgs a = twoPoints(4, c.time, c.mixDeg, 0.0f);
        a.srcX = cellCentre(x1);
        a.srcY = cellCentre(y1);
        a.srcX2 = cellCentre(x2);
        a.srcY2 = cellCentre(y2);
        const InjectOutputs out = inject(a);
        const std::string what = "time " + std::to_string(c.time) + " mix " + std::to_string(c.mixDeg);
        expectRgbNear(colourAt(out, x1, y1), randomColour(x1, y1, c.time, c.mixDeg, 0.0f), 1e-3f,
                      "point 1, " + what);
        expectRgbNear(colourAt(out, x2, y2), randomColour(x2, y2, c.time, c.mixDeg, 5.7f), 1e-3f,
                      "point 2, " + what);
    }
}

TEST_F(ColourModelTest, RandomColourIsSaturatedAndPeriodicInMix) {
    InjectArgs a = twoPoints(4, 0.3f, 0.0f, 0.0f);
    a.enablePoint2 = 0;
    a.emitRadius = 0.5f;
    const InjectOutputs base = inject(a);
    a.mixAngDeg = 360.0f;
    const InjectOutputs turned = inject(a);
    for (int dy = -6; dy <= 6; dy += 3) {
        for (int dx = -6; dx <= 6; dx += 3) {
            const int x = CENTRE_CELL + dx;
            const int y = CENTRE_CELL + dy;
            const Rgb c = colourAt(base, x, y);
            EXPECT_NEAR(std::max({c.r, c.g, c.b}), 1.0f, 1e-3f) << x << "," << y;
            EXPECT_NEAR(std::min({c.r, c.g, c.b}), 0.0f, 1e-3f) << x << "," << y;
            expectRgbNear(colourAt(turned, x, y), c, 1e-3f, "mix 360");
        }
    }
}

// Equal settings, same cell: point 2's phase constant still sets it apart.
TEST_F(ColourModelTest, RandomColourPhaseDiffersBetweenPoints) {
    InjectArgs one = twoPoints(4, 0.3f, 0.0f, 0.0f);
    one.enablePoint2 = 0;
    one.emitRadius = 0.5f;
    InjectArgs two = one;
    two.enablePoint2 = 1;
    two.srcX2 = one.srcX;
    two.srcY2 = one.srcY;
    two.srcX = cellCentre(40);  // point 1 out of the way
    two.srcY = cellCentre(40);
    const InjectOutputs a = inject(one);
    const InjectOutputs b = inject(two);
    float difference = 0.0f;
    for (int dx = -5; dx <= 5; ++dx) {
        const Rgb ca = colourAt(a, CENTRE_CELL + dx, CENTRE_CELL);
        const Rgb cb = colourAt(b, CENTRE_CELL + dx, CENTRE_CELL);
        difference += std::fabs(ca.r - cb.r) + std::fabs(ca.g - cb.g) + std::fabs(ca.b - cb.b);
    }
    EXPECT_GT(difference, 1.0f);
}

// ---------------------------------------------------------------------------
// Dual Color: A below the centre and B above at mix 0; the mix turns the
// split line. Each emitter splits around its own centre: the points around
// their truncated centre cells, the source layer around point 1 unrounded.

TEST_F(ColourModelTest, DualColourSplitsAroundEachCentre) {
    struct Case {
        const char* name;
        float mixDeg;
        int dx, dy;
        float s;  // share of colour A
    };
    const Case cases[] = {
        {"below is A", 0.0f, 0, 5, 1.0f},   {"above is B", 0.0f, 0, -5, 0.0f},
        {"mix 90, right is A", 90.0f, 5, 0, 1.0f}, {"mix 90, left is B", 90.0f, -5, 0, 0.0f},
        {"mix -90, right is B", -90.0f, 5, 0, 0.0f}, {"centre at mix 90 is A", 90.0f, 0, 0, 1.0f},
    };
    for (const Case& c : cases) {
        InjectArgs a = twoPoints(3, 0.2f, c.mixDeg, 0.0f);
        a.emitRadius = 0.5f;
        // Off-centre within the cell: the split uses the truncated cell.
        a.srcX = (CENTRE_CELL + 0.9f) / N;
        a.srcY = (CENTRE_CELL + 0.9f) / N;
        const InjectOutputs out = inject(a);
        auto blend = [&](const cl_float3& A, const cl_float3& B) {
            return Rgb{A.s[0] * c.s + B.s[0] * (1 - c.s), A.s[1] * c.s + B.s[1] * (1 - c.s),
                       A.s[2] * c.s + B.s[2] * (1 - c.s)};
        };
        expectRgbNear(colourAt(out, CENTRE_CELL + c.dx, CENTRE_CELL + c.dy), blend(a.colourA(), a.colourB()), TOL,
                      std::string("point 1: ") + c.name);
        expectRgbNear(colourAt(out, 96 + c.dx, 96 + c.dy), blend(a.colourA2(), a.colourB2()), TOL,
                      std::string("point 2: ") + c.name);
    }
}

TEST_F(ColourModelTest, DualColourBandFollowsTheRipple) {
    InjectArgs a = twoPoints(3, 0.2f, 0.0f, 0.0f);
    a.srcX = cellCentre(4);
    a.srcY = cellCentre(6);
    a.enablePoint2 = 0;
    const InjectOutputs out = inject(a);
    // At the centre atan2(0, 0) is 0, so side is sin(0) and the ripple alone
    // places the cell in the band.
    const float ripple = std::sin(4.0f * 1.73f + 6.0f * 2.27f + 0.2f * 0.5f) * 0.12f;
    const float t = std::clamp((ripple + 0.35f) / 0.7f, 0.0f, 1.0f);
    const float s = t * t * (3.0f - 2.0f * t);
    const Rgb A = rgb(a.colourA());
    const Rgb B = rgb(a.colourB());
    expectRgbNear(colourAt(out, 4, 6), {A.r * s + B.r * (1 - s), A.g * s + B.g * (1 - s), A.b * s + B.b * (1 - s)},
                  1e-3f, "centre");
}

TEST_F(ColourModelTest, DualColourOfTheLayerSplitsAroundPointOneUnrounded) {
    const int lx = 150;
    const int ly = 170;
    InjectArgs a = twoPoints(3, 0.2f, 90.0f, 0.0f);
    a.hasEdgeMap = 1;
    // Point 1 sits 0.9 cells right of the layer cell: unrounded, the cell is
    // to its left (side -1, colour B); truncated it would be the centre (A).
    a.srcX = (lx + 0.9f) / N;
    a.srcY = float(ly) / N;
    InjectInputs in;
    in.edgeMap.assign(CELLS, cl_float4{});
    in.edgeMap[cellIndex(lx, ly)] = {{1.0f, 0.0f, -1.0f, 0.0f}};
    in.colorMap.assign(CELLS, cl_float4{});
    const InjectOutputs out = inject(a, in);
    const cl_float4 e = out.emit[cellIndex(lx, ly)];
    const float es = e.s[3] / 0.40f;
    expectRgbNear({e.s[0] / es, e.s[1] / es, e.s[2] / es}, rgb(a.colourB()), TOL, "layer cell");
}

// ---------------------------------------------------------------------------
// Color Random: a per-cell hue turn of up to rnd degrees that keeps luma where
// no clamp bites and leaves greys alone.

TEST_F(ColourModelTest, HueRotationMatchesTheRuleAtSmallCells) {
    const int x1 = 5, y1 = 7, x2 = 9, y2 = 4;
    for (float rnd : {30.0f, 120.0f, 180.0f}) {
        for (int32_t mode : {2, 5}) {
            InjectArgs a = twoPoints(mode, 0.6f, 0.0f, rnd);
            a.srcX = cellCentre(x1);
            a.srcY = cellCentre(y1);
            a.srcX2 = cellCentre(x2);
            a.srcY2 = cellCentre(y2);
            const InjectOutputs out = inject(a);
            // Mode 5 at 0.6 s of 1.5: the ease sits at g = 0.352.
            const float tri = std::fabs(std::fmod(0.6f / 1.5f, 1.0f) - 0.5f) * 2.0f;
            const float g = tri * tri * (3.0f - 2.0f * tri);
            auto base = [&](const cl_float3& A, const cl_float3& B, const cl_float3& T) {
                if (mode == 2) return rgb(T);
                return Rgb{A.s[0] * (1 - g) + B.s[0] * g, A.s[1] * (1 - g) + B.s[1] * g,
                           A.s[2] * (1 - g) + B.s[2] * g};
            };
            const std::string what = "rnd " + std::to_string(rnd) + " mode " + std::to_string(mode);
            expectRgbNear(colourAt(out, x1, y1),
                          rotateHue(base(a.colourA(), a.colourB(), a.tint()), x1, y1, a.time, rnd, 0.0f), 1e-3f,
                          "point 1, " + what);
            expectRgbNear(colourAt(out, x2, y2),
                          rotateHue(base(a.colourA2(), a.colourB2(), a.tint2()), x2, y2, a.time, rnd, 9.1f), 1e-3f,
                          "point 2, " + what);
        }
    }
}

TEST_F(ColourModelTest, HueRotationKeepsGreyAndLuma) {
    struct Case {
        const char* name;
        cl_float3 tint;
        float rnd;
        bool grey;
    };
    const Case cases[] = {
        {"grey is unchanged", {{0.5f, 0.5f, 0.5f}}, 170.0f, true},
        {"small turn keeps luma", {{0.6f, 0.4f, 0.3f}}, 30.0f, false},
        {"0.01 degrees is no turn", {{0.6f, 0.4f, 0.3f}}, 0.01f, true},
    };
    for (const Case& c : cases) {
        InjectArgs a;
        a.emitRadius = 0.5f;
        a.time = 0.45f;
        a.setTint(c.tint);
        a.randomAngDeg = c.rnd;
        const InjectOutputs out = inject(a);
        const Rgb tint = rgb(c.tint);
        float largestTurn = 0.0f;
        for (int dy = -6; dy <= 6; dy += 2) {
            for (int dx = -6; dx <= 6; dx += 2) {
                const Rgb got = colourAt(out, CENTRE_CELL + dx, CENTRE_CELL + dy);
                EXPECT_NEAR(luma(got), luma(tint), 1e-4f) << c.name;
                if (c.grey) expectRgbNear(got, tint, TOL, c.name);
                largestTurn = std::max(largestTurn, std::fabs(got.r - tint.r) + std::fabs(got.b - tint.b));
            }
        }
        if (!c.grey) {
            EXPECT_GT(largestTurn, 0.02f) << c.name;
        }
    }
}

}  // namespace
}  // namespace zarnet::test
