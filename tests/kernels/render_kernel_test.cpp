// zarnet_render on the device: alpha curves, tone map and gamma, the three
// pixel formats, sub-samples, collider and age fades, bloom, exposure,
// saturation, bicubic sampling and the choice of dye grid.
//
// Most cases use uniform dye of density 2, whose density boost is 1.3 and
// whose Add alpha is 1, so a dye colour of c / 1.3 shades as linear colour c.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "kernels/program_sections.h"
#include "tests/kernels/grid_cells.h"
#include "tests/support/cl_fixture.h"

namespace zarnet::test {
namespace {


constexpr float BOOST2 = 1.3f;  // density boost at density 2
constexpr uint8_t PADDING = 0xAB;

// Uniform dye of density 2 that shades as linear colour (r, g, b).
cl_float4 shadesAs(float r, float g, float b) { return f4(r / BOOST2, g / BOOST2, b / BOOST2, 2.0f); }

// Gamma encoding of a linear value, clamped into [0, 1] first.
float gammaRef(double v) {
    return static_cast<float>(std::max(1.055 * std::pow(std::clamp(v, 0.0, 1.0), 0.416667) - 0.055, 0.0));
}

// Extended Reinhard with white point 4 applied to grey luminance v.
double toneMappedGrey(double v) { return v * (1.0 + v / 16.0) / (1.0 + v); }
// Factor by which the tone map scales every channel of a colour of luminance v.
double toneScale(double v) { return toneMappedGrey(v) / v; }

struct Frame {
    int32_t width = 8;
    int32_t height = 8;
    int32_t bpp = 16;
    int32_t padding = 0;  // bytes after each row
    int32_t rowBytes() const { return width * bpp + padding; }
};

struct Look {
    float opacity = 1.0f;
    int32_t quality = 1;
    float brightness = 0.0f;
    float bloomIntensity = 0.0f;
    int32_t dyeN = N;
    int32_t hasCollider = 0;
    int32_t blendMode = 1;
    float cellLife = 0.0f;
    int32_t oneWayMode = 0;
    int32_t ssaaCount = 1;
    int32_t renderBicubic = 0;
    float saturation = 0.0f;
    float exposure = 0.0f;
};

struct Scene {
    std::vector<cl_float4> dye = std::vector<cl_float4>(N * N, f4(0, 0, 0, 0));
    std::vector<cl_float4> dyeHi = std::vector<cl_float4>(1, f4(0, 0, 0, 0));
    std::vector<cl_float4> bloom = std::vector<cl_float4>(N * N, f4(0, 0, 0, 0));
    std::vector<float> collider = std::vector<float>(N * N, 0.0f);
    std::vector<float> age = std::vector<float>(N * N, 0.0f);
};

Scene uniformScene(cl_float4 d) {
    Scene s;
    s.dye.assign(N * N, d);
    return s;
}

// A frame whose every channel holds `start` (in the format's units) and whose
// row padding holds PADDING.
std::vector<uint8_t> frameBytes(const Frame& f, float start) {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(f.rowBytes()) * f.height, PADDING);
    for (int y = 0; y < f.height; ++y) {
        uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * f.rowBytes();
        std::fill(row, row + f.width * f.bpp, uint8_t{0});
        if (f.bpp != 4 && f.bpp != 8 && f.bpp != 16) continue;
        for (int k = 0; k < f.width * 4; ++k) {
            if (f.bpp == 4) {
                row[k] = static_cast<uint8_t>(start);
            } else if (f.bpp == 8) {
                const uint16_t v = static_cast<uint16_t>(start);
                std::memcpy(row + 2 * k, &v, 2);
            } else {
                std::memcpy(row + 4 * k, &start, 4);
            }
        }
    }
    return bytes;
}

// Channels (alpha, red, green, blue) of one pixel in the format's units.
std::array<float, 4> pixel(const std::vector<uint8_t>& bytes, const Frame& f, int px, int py) {
    const uint8_t* p = bytes.data() + static_cast<std::size_t>(py) * f.rowBytes() + static_cast<std::size_t>(px) * f.bpp;
    std::array<float, 4> out{};
    for (int k = 0; k < 4; ++k) {
        if (f.bpp == 4) {
            out[k] = p[k];
        } else if (f.bpp == 8) {
            uint16_t v;
            std::memcpy(&v, p + 2 * k, 2);
            out[k] = v;
        } else {
            std::memcpy(&out[k], p + 4 * k, 4);
        }
    }
    return out;
}

class RenderTest : public ClFixture {
protected:
    std::vector<uint8_t> render(const Scene& s, const Look& l, const Frame& f, float start = 0.0f) {
        std::vector<uint8_t> bytes = frameBytes(f, start);
        cl_mem out = buffer(bytes);
        run(kernel("zarnet_render"), f.width, f.height,
            RenderArgs{buffer(s.dye), out, f.width, f.height, f.rowBytes(), f.bpp, l.opacity, l.quality, l.brightness,
                       l.bloomIntensity, buffer(s.dyeHi), l.dyeN, buffer(s.collider), l.hasCollider, l.blendMode,
                       buffer(s.bloom), buffer(s.age), l.cellLife, l.oneWayMode, l.ssaaCount, l.renderBicubic,
                       l.saturation, l.exposure});
        return read<uint8_t>(out, bytes.size());
    }
    // Float pixel (alpha, premultiplied red, green, blue) of a uniform scene.
    std::array<float, 4> shade(const Scene& s, const Look& l, float start = 0.0f) {
        const Frame f;
        return pixel(render(s, l, f, start), f, 3, 5);
    }
};

void expectPixelNear(const std::array<float, 4>& got, const std::array<float, 4>& want, float tol,
                     const std::string& what) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], tol) << what << " channel " << k;
}

void expectFramesNear(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const Frame& f, float tol) {
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            expectPixelNear(pixel(a, f, x, y), pixel(b, f, x, y), tol, std::to_string(x) + "," + std::to_string(y));
}

// ---- Alpha ----

struct AlphaCase {
    const char* name;
    int32_t blendMode;
    float opacity;
    cl_float4 dye;
    float alpha;
};
void PrintTo(const AlphaCase& c, std::ostream* os) { *os << c.name; }

class RenderAlphaTest : public RenderTest, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(RenderAlphaTest, BlendModeAlphaCurve) {
    const AlphaCase& c = GetParam();
    Look l;
    l.blendMode = c.blendMode;
    l.opacity = c.opacity;
    const std::array<float, 4> got = shade(uniformScene(c.dye), l);
    EXPECT_NEAR(got[0], c.alpha, 1e-5f);
    // The colour itself does not depend on the alpha curve.
    const std::array<float, 4> add = shade(uniformScene(c.dye), Look{});
    EXPECT_NEAR(got[1] / got[0], add[1] / add[0], 1e-5f);
}

const cl_float4 GREY_W1 = f4(0.2f, 0.2f, 0.2f, 1.0f);

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderAlphaTest,
    ::testing::Values(AlphaCase{"Add", 1, 1.0f, GREY_W1, 0.5f},
                      AlphaCase{"Screen", 2, 1.0f, GREY_W1, 1.0f - std::exp(-1.5f)},
                      AlphaCase{"Normal", 3, 1.0f, GREY_W1, 0.8f},
                      AlphaCase{"UnknownModeIsAdd", 7, 1.0f, GREY_W1, 0.5f},
                      // Opacity scales the curve's result: dense smoke at 50 is half as opaque.
                      AlphaCase{"NormalHalfOpacity", 3, 0.5f, GREY_W1, 0.4f},
                      AlphaCase{"ScreenHalfOpacity", 2, 0.5f, GREY_W1, 0.5f * (1.0f - std::exp(-1.5f))},
                      AlphaCase{"ScreenDenseHalfOpacity", 2, 0.5f, f4(0.2f, 0.2f, 0.2f, 10.0f),
                                0.5f * (1.0f - std::exp(-15.0f))},
                      AlphaCase{"ScreenDenseQuarterOpacity", 2, 0.25f, f4(0.2f, 0.2f, 0.2f, 10.0f),
                                0.25f * (1.0f - std::exp(-15.0f))},
                      AlphaCase{"AddCappedThenHalved", 1, 0.5f, f4(0.2f, 0.2f, 0.2f, 4.0f), 0.5f},
                      AlphaCase{"ColourGateHalfAtHalfOpacity", 1, 0.5f, f4(0.08f, 0.0f, 0.0f, 2.0f), 0.25f},
                      AlphaCase{"AddCappedAtOne", 1, 1.0f, f4(0.2f, 0.2f, 0.2f, 4.0f), 1.0f},
                      // Colour sum 0.08: the colour gate is at its midpoint.
                      AlphaCase{"ColourGateHalf", 1, 1.0f, f4(0.08f, 0.0f, 0.0f, 2.0f), 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Colour ----

struct ColourCase {
    const char* name;
    cl_float4 dye;
    float exposure;
    float brightness;
    std::array<float, 3> linear;  // expected colour before the gamma, after the tone map
};
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class RenderColourTest : public RenderTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(RenderColourTest, ToneMapsAndEncodes) {
    const ColourCase& c = GetParam();
    Look l;
    l.exposure = c.exposure;
    l.brightness = c.brightness;
    const std::array<float, 4> got = shade(uniformScene(c.dye), l);
    EXPECT_NEAR(got[0], 1.0f, 1e-6f);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k + 1], gammaRef(c.linear[k]), 2e-4f) << "channel " << k;
}

const float TONE_1 = static_cast<float>(toneMappedGrey(1.0));  // 17 / 32
// Specular of a flat surface at full shading: N = (0, 0, 1), density 2.
const float FLAT_SPECULAR =
    static_cast<float>(std::pow(1.64 / std::sqrt(0.426 * 0.426 + 0.64 * 0.64 + 1.64 * 1.64), 12) * 0.9 * 0.2);

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderColourTest,
    ::testing::Values(
        ColourCase{"LuminanceOne", shadesAs(1, 1, 1), 0.0f, 0.0f, {17.0f / 32, 17.0f / 32, 17.0f / 32}},
        ColourCase{"LuminanceFourIsWhite", shadesAs(4, 4, 4), 0.0f, 0.0f, {1, 1, 1}},
        ColourCase{"ZeroStaysZero", shadesAs(0.8f, 0, 0), 0.0f, 0.0f,
                   {static_cast<float>(0.8 * toneScale(0.8 * 0.2126)), 0, 0}},
        // Colour (1/64, 0.2, 0) becomes (1, 12.8, 0): luminance 9.3672.
        ColourCase{"ExposurePlusTen", shadesAs(1.0f / 64, 0.2f, 0), 10.0f, 0.0f,
                   {static_cast<float>(toneScale(9.3672)), 1, 0}},
        ColourCase{"ExposurePlusFive", shadesAs(0.125f, 0.125f, 0.125f), 5.0f, 0.0f, {TONE_1, TONE_1, TONE_1}},
        ColourCase{"ExposureMinusTen", shadesAs(64, 64, 64), -10.0f, 0.0f, {TONE_1, TONE_1, TONE_1}},
        ColourCase{"ExposureBelowThreshold", shadesAs(1, 1, 1), 0.001f, 0.0f, {TONE_1, TONE_1, TONE_1}},
        ColourCase{"FlatShadingAddsOnlySpecular", shadesAs(1, 1, 1), 0.0f, 1.0f,
                   {static_cast<float>(toneMappedGrey(1.0 + FLAT_SPECULAR)),
                    static_cast<float>(toneMappedGrey(1.0 + FLAT_SPECULAR)),
                    static_cast<float>(toneMappedGrey(1.0 + FLAT_SPECULAR))}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderTest, SaturationMinusOneGivesGrey) {
    Look l;
    l.saturation = -1.0f;
    const std::array<float, 4> got = shade(uniformScene(shadesAs(0.6f, 0.3f, 0.1f)), l);
    const float grey = 0.299f * 0.6f + 0.587f * 0.3f + 0.114f * 0.1f;
    const std::array<float, 4> want = shade(uniformScene(shadesAs(grey, grey, grey)), Look{});
    expectPixelNear(got, want, 1e-5f, "desaturated");
    EXPECT_NEAR(got[1], got[3], 1e-6f);
}

TEST_F(RenderTest, BloomAddsFourTimesIntensity) {
    Scene bloomed = uniformScene(shadesAs(0.0f, 0.5f, 0.5f));
    bloomed.bloom.assign(N * N, f4(0.125f, 0.0f, 0.0f, 0.0f));
    Look l;
    l.bloomIntensity = 2.0f;  // adds 0.125 * 2 * 4 = 1 to red
    const std::array<float, 4> want = shade(uniformScene(shadesAs(1.0f, 0.5f, 0.5f)), Look{});
    expectPixelNear(shade(bloomed, l), want, 1e-5f, "bloom on");

    l.bloomIntensity = 0.001f;
    expectPixelNear(shade(bloomed, l), shade(uniformScene(shadesAs(0.0f, 0.5f, 0.5f)), Look{}), 1e-6f, "bloom off");
}

// ---- Pixel formats ----

struct FormatCase {
    const char* name;
    int32_t bpp;
    cl_float4 dye;
    float start;  // every channel before, in the format's units
    float alpha, colour;
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class RenderFormatTest : public RenderTest, public ::testing::WithParamInterface<FormatCase> {};

// A 5 x 3 frame with padded rows: every pixel gets the same value, the padding
// and the work-items beyond the frame write nothing.
TEST_P(RenderFormatTest, WritesPremultipliedPixels) {
    const FormatCase& c = GetParam();
    Frame f;
    f.width = 5;
    f.height = 3;
    f.bpp = c.bpp;
    f.padding = 12;
    const std::vector<uint8_t> out = render(uniformScene(c.dye), Look{}, f, c.start);
    if (c.bpp != 4 && c.bpp != 8 && c.bpp != 16) {
        EXPECT_EQ(out, frameBytes(f, c.start));
        return;
    }
    // Integer formats must match exactly; floats to the last bits.
    const float tol = c.bpp == 16 ? 2e-7f : 0.0f;
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            const std::array<float, 4> p = pixel(out, f, x, y);
            EXPECT_NEAR(p[0], c.alpha, tol) << x << "," << y;
            for (int k = 1; k < 4; ++k) EXPECT_NEAR(p[k], c.colour, tol) << x << "," << y << " channel " << k;
        }
        for (int b = f.width * f.bpp; b < f.rowBytes(); ++b)
            EXPECT_EQ(out[static_cast<std::size_t>(y) * f.rowBytes() + b], PADDING) << "row " << y << " byte " << b;
    }
}

// White (luminance 4) encodes as 1.055 * 1 - 0.055, which is 0.99999994 in
// float32, so full white truncates to 254 and 32767.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderFormatTest,
    ::testing::Values(FormatCase{"Byte", 4, shadesAs(4, 4, 4), 0.0f, 255.0f, 254.0f},
                      FormatCase{"ByteHalfAlpha", 4, f4(4 / 1.15f, 4 / 1.15f, 4 / 1.15f, 1.0f), 0.0f, 127.0f, 127.0f},
                      FormatCase{"ByteAddsAndClamps", 4, shadesAs(4, 4, 4), 10.0f, 255.0f, 255.0f},
                      FormatCase{"Word", 8, shadesAs(4, 4, 4), 0.0f, 32768.0f, 32767.0f},
                      FormatCase{"WordHalfAlpha", 8, f4(4 / 1.15f, 4 / 1.15f, 4 / 1.15f, 1.0f), 0.0f, 16384.0f,
                                 16383.0f},
                      FormatCase{"WordAddsAndClamps", 8, shadesAs(4, 4, 4), 30000.0f, 32768.0f, 32768.0f},
                      FormatCase{"Float", 16, shadesAs(4, 4, 4), 0.0f, 1.0f, 0.99999994f},
                      FormatCase{"FloatAddsUnclamped", 16, shadesAs(4, 4, 4), 0.5f, 1.5f, 1.49999994f},
                      FormatCase{"OtherDepthWritesNothing", 12, shadesAs(4, 4, 4), 0.0f, 0.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Pixels left unchanged ----

struct SkipCase {
    const char* name;
    cl_float4 dye;
    float occupancy;
    int32_t hasCollider, oneWayMode;
    float age, cellLife;
    float opacity;
    float expectAlpha;  // 0.5 before: unchanged, or 0.5 plus the shaded alpha
};
void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class RenderSkipTest : public RenderTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(RenderSkipTest, FadesOrSkips) {
    const SkipCase& c = GetParam();
    Scene s = uniformScene(c.dye);
    s.collider.assign(N * N, c.occupancy);
    s.age.assign(N * N, c.age);
    Look l;
    l.hasCollider = c.hasCollider;
    l.oneWayMode = c.oneWayMode;
    l.cellLife = c.cellLife;
    l.opacity = c.opacity;
    const std::array<float, 4> got = shade(s, l, 0.5f);
    EXPECT_NEAR(got[0], c.expectAlpha, 1e-5f);
    if (c.expectAlpha == 0.5f) expectPixelNear(got, {0.5f, 0.5f, 0.5f, 0.5f}, 0.0f, "unchanged");
}

const cl_float4 WHITE2 = shadesAs(1, 1, 1);

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderSkipTest,
    ::testing::Values(
        SkipCase{"ThinDye", f4(0.02f, 0.02f, 0.0f, 2.0f), 0, 0, 0, 0, 0, 1, 0.5f},
        SkipCase{"AlphaBelowCut", WHITE2, 0, 0, 0, 0, 0, 0.0009f, 0.5f},
        // Occupancy 0.9 fades by 1 - 1.08 < 0.01: skipped, except in one-way mode.
        SkipCase{"ColliderHides", WHITE2, 0.9f, 1, 0, 0, 0, 1, 0.5f},
        SkipCase{"OneWayColliderShows", WHITE2, 0.9f, 1, 1, 0, 0, 1, 1.5f},
        SkipCase{"ColliderUnused", WHITE2, 0.9f, 0, 0, 0, 0, 1, 1.5f},
        SkipCase{"ColliderFadesDensity", WHITE2, 0.5f, 1, 0, 0, 0, 1, 0.9f},  // fade 0.4: w 0.8
        // Age fade with Cell Life 2: full up to a fifth, half at 0.6, gone at 1.
        SkipCase{"YoungDye", WHITE2, 0, 0, 0, 0.4f, 2.0f, 1, 1.5f},
        SkipCase{"MiddleAgedDye", WHITE2, 0, 0, 0, 1.2f, 2.0f, 1, 1.0f},
        SkipCase{"ExpiredDye", WHITE2, 0, 0, 0, 2.0f, 2.0f, 1, 0.5f},
        SkipCase{"AgeFadeOff", WHITE2, 0, 0, 0, 100.0f, 0.001f, 1, 1.5f}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Sub-samples ----

// A 64-pixel frame spans 4 cells per pixel: pixel (0, 0) samples at cell 66
// alone, at cells 65 and 67 on the diagonal with 2 sub-samples and at
// (65 | 67, 65 | 67) with 4.
TEST_F(RenderTest, SubSamplesAverageWithSkippedOnesTransparent) {
    struct Case {
        int32_t ssaaCount;
        int cx, cy;    // the one dye cell
        float alpha;   // 0: the pixel is left unchanged
    };
    const Case cases[] = {
        {4, 67, 67, 0.25f}, {4, 67, 65, 0.25f}, {4, 65, 67, 0.25f}, {4, 65, 65, 0.25f}, {4, 66, 66, 0.0f},
        {2, 67, 67, 0.5f},  {2, 65, 65, 0.5f},  {2, 67, 65, 0.0f},  {1, 66, 66, 1.0f},  {1, 67, 67, 0.0f},
        {3, 66, 66, 1.0f},  // other counts sample the centre every time
    };
    Frame f;
    f.width = 64;
    f.height = 64;
    const float shadedRed = gammaRef(toneMappedGrey(1.0));
    for (const Case& c : cases) {
        Scene s;
        s.dye[cellIndex(c.cx, c.cy)] = WHITE2;
        Look l;
        l.ssaaCount = c.ssaaCount;
        const std::array<float, 4> p = pixel(render(s, l, f), f, 0, 0);
        const std::string what = "ssaa " + std::to_string(c.ssaaCount) + " at " + std::to_string(c.cx) + "," +
                                 std::to_string(c.cy);
        EXPECT_NEAR(p[0], c.alpha, 1e-3f) << what;
        // The colour is that of the valid sub-samples alone.
        if (c.alpha > 0.0f) {
            EXPECT_NEAR(p[1] / p[0], shadedRed, 1e-3f) << what;
        } else {
            EXPECT_EQ(p[1], 0.0f) << what;
        }
    }
}

// ---- Sampling ----

TEST_F(RenderTest, ReadsFineDyeOnlyWhenFinerThanTheGrid) {
    Scene s = uniformScene(WHITE2);
    s.dyeHi.assign(2 * N * 2 * N, shadesAs(4, 4, 4));
    Look l;
    l.dyeN = 2 * N;
    EXPECT_NEAR(shade(s, l)[1], gammaRef(1.0), 1e-5f);
    l.dyeN = N;
    EXPECT_NEAR(shade(s, l)[1], gammaRef(toneMappedGrey(1.0)), 1e-5f);
}

// Catmull-Rom reproduces a linear ramp, centred half a cell from the bilinear
// sample: bicubic over F equals bilinear over F shifted by half a cell.
TEST_F(RenderTest, BicubicIsCentredHalfACellAway) {
    auto ramp = [](float shift) {
        Scene s;
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x)
                s.dye[cellIndex(x, y)] = f4(0.004f * (x - shift), 0.3f, 0.003f * (y - shift), 2.0f);
        return s;
    };
    Frame f;
    f.width = 37;
    f.height = 21;
    Look bilinear;
    Look bicubic;
    bicubic.quality = 2;
    bicubic.renderBicubic = 1;
    const std::vector<uint8_t> shifted = render(ramp(0.5f), bilinear, f);
    expectFramesNear(render(ramp(0.0f), bicubic, f), shifted, f, 1e-4f);

    // Bicubic needs both the quality and the permission.
    const std::vector<uint8_t> plain = render(ramp(0.0f), bilinear, f);
    Look lowQuality = bicubic;
    lowQuality.quality = 1;
    expectFramesNear(render(ramp(0.0f), lowQuality, f), plain, f, 0.0f);
    Look notAllowed = bicubic;
    notAllowed.renderBicubic = 0;
    expectFramesNear(render(ramp(0.0f), notAllowed, f), plain, f, 0.0f);
    EXPECT_GT(std::fabs(pixel(plain, f, 10, 10)[1] - pixel(shifted, f, 10, 10)[1]), 2e-4f);
}

// The program with the shading's work-group skip taken out: every group shades.
std::string programWithoutGroupSkip() {
    std::string text;
    for (int k = 0; k < PROGRAM_SECTION_COUNT; ++k) text.append(PROGRAM_SECTIONS[k], PROGRAM_SECTION_LENGTHS[k]);
    const std::string skip = "groupMayShade = densityUnderGroup(grid, readN, outW, outH);";
    const std::size_t at = text.find(skip);
    EXPECT_NE(at, std::string::npos) << "the shading's group skip is not where this test looks";
    if (at != std::string::npos) text.replace(at, skip.size(), "groupMayShade = 1;");
    return text;
}

// Work-groups whose pixels can reach no density worth shading are skipped
// whole. Small blots at a sweep of positions against the groups' edges,
// bright ones and ones whose middle is barely above the density threshold,
// with faint colour everywhere else, must shade exactly as they do with the
// skip taken out, for both dye grids, both sampling forms and two group
// shapes.
TEST_F(RenderTest, WorkGroupsBelowTheDensityThresholdAreSkippedExactly) {
    const Frame f{200, 120, 4, 0};
    struct Case {
        int32_t dyeN, bicubic, ssaa;
    };
    struct Groups {
        std::size_t x, y;
    };
    const cl_kernel unskipped = referenceKernel(programWithoutGroupSkip(), "zarnet_render");
    ASSERT_NE(unskipped, nullptr);
    for (const Case c : {Case{N, 1, 4}, Case{2 * N, 0, 1}}) {
        const int32_t readN = c.dyeN;
        // Density 0.003 between the blots: below the threshold even at the
        // bicubic's largest overshoot.
        std::vector<cl_float4> dots(std::size_t(readN) * readN, f4(0.001f, 0.001f, 0.001f, 0.01f));
        for (int k = 0; k < 26; ++k) {
            const int x0 = (70 + 9 * k) * readN / N, y0 = (66 + 7 * k) * readN / N;
            // Every other blot sums to 0.06 of density, the threshold being 0.05.
            const cl_float4 blot = k % 2 ? f4(0.025f, 0.02f, 0.015f, 1.0f) : f4(1.0f, 0.8f, 0.6f, 2.0f);
            for (int y = y0; y < y0 + 3; ++y)
                for (int x = x0; x < x0 + 3; ++x) dots[std::size_t(y) * readN + x] = blot;
        }
        Look l;
        l.quality = 2;
        l.dyeN = c.dyeN;
        l.renderBicubic = c.bicubic;
        l.ssaaCount = c.ssaa;
        l.brightness = 0.5f;
        auto shadeWith = [&](cl_kernel k, Groups g) {
            Scene s;
            (c.dyeN > N ? s.dyeHi : s.dye) = dots;
            std::vector<uint8_t> bytes = frameBytes(f, 0.0f);
            cl_mem out = buffer(bytes);
            runGroups(k, 224, 120, g.x, g.y,
                      RenderArgs{buffer(s.dye), out, f.width, f.height, f.rowBytes(), f.bpp, l.opacity, l.quality,
                                 l.brightness, l.bloomIntensity, buffer(s.dyeHi), l.dyeN, buffer(s.collider),
                                 l.hasCollider, l.blendMode, buffer(s.bloom), buffer(s.age), l.cellLife,
                                 l.oneWayMode, l.ssaaCount, l.renderBicubic, l.saturation, l.exposure});
            return read<uint8_t>(out, bytes.size());
        };
        const std::vector<uint8_t> want = shadeWith(unskipped, Groups{8, 8});
        EXPECT_GT(std::count_if(want.begin(), want.end(), [](uint8_t b) { return b > 0; }), 50);
        for (const Groups g : {Groups{8, 8}, Groups{32, 2}}) {
            EXPECT_EQ(shadeWith(kernel("zarnet_render"), g), want)
                << "grid " << c.dyeN << ", groups " << g.x << " x " << g.y;
        }
    }
}

}  // namespace
}  // namespace zarnet::test
