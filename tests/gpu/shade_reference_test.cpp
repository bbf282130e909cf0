// The shading kernel against two of its earlier texts, each run with the
// program's other sections on a smoky state at each depth:
// reference_render.cl, before its powers took cheaper forms, which the
// frames may differ from by at most one 8-bit step; and
// reference_render_per_lane.cl, before a work-item's samples shared their
// bicubic taps, at a frame size where the samples mostly share one block and
// at one where they often do not; and reference_render_shared_taps.cl,
// before late smoky frames were made cheaper: both within an 8-bit step and
// the rounding the separable bicubic sums and the gamma's polynomial form
// bring.
// Samples on the density threshold kept or skipped as the old text does,
// and collider cells at the edges of work-groups' reach faded as before.
// And the render dispatch on the device at odd widths, where the last
// column is the left pixel of a work-item of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gpu/cl_api.h"
#include "gpu/shade.h"
#include "gpu/simulate.h"
#include "host/default_settings.h"
#include "kernels/program_sections.h"
#include "pipeline/emitter_path.h"
#include "pipeline/layer_maps.h"
#include "pipeline/render_plan.h"
#include "tests/support/cl_fixture.h"

namespace zarnet::test {
namespace {

constexpr int32_t WIDTH = 960;
constexpr int32_t HEIGHT = 540;
constexpr int32_t STEPS = 48;

// The program's sections with an old text of the shading in place of its own.
std::string referenceProgram(const char* path) {
    std::string text;
    for (int k = 0; k + 1 < PROGRAM_SECTION_COUNT; ++k) text.append(PROGRAM_SECTIONS[k], PROGRAM_SECTION_LENGTHS[k]);
    std::ifstream file(path, std::ios::binary);
    std::ostringstream old;
    old << file.rdbuf();
    EXPECT_FALSE(old.str().empty()) << "cannot read " << path;
    return text + old.str();
}

// A wide source sweeping the lower half past a solid disc: smoke over a
// good part of the frame, dense enough to tone-map, with slopes for the
// highlights.
SimSettings smokySettings() {
    SimSettings s = defaultSimSettings(WIDTH, HEIGHT);
    s.quality = 2;
    s.emitRadius = 1.2f;
    s.force = 150.0f;
    s.intensity = 3.0f;
    s.wiggle = 0.2f;
    s.hasCollider = true;
    return s;
}

std::vector<float> sweep() {
    std::vector<float> path;
    for (int32_t i = 0; i < STEPS; ++i) {
        const float u = float(i) / float(STEPS - 1);
        path.push_back(gridNormalise((0.2f + 0.6f * u) * WIDTH, WIDTH));
        path.push_back(gridNormalise((0.75f - 0.2f * u) * HEIGHT, HEIGHT));
    }
    return path;
}

std::vector<float> disc(int32_t n) {
    std::vector<float> grid(std::size_t(n) * n, 0.0f);
    const float cx = PAD_CELLS + COMP_CELLS * 0.5f, cy = PAD_CELLS + COMP_CELLS * 0.35f, r = COMP_CELLS / 10.0f;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            if ((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy) < r * r)
                grid[std::size_t(y) * n + x] = 1.0f;
    return grid;
}

// How a look differs from the defaults at full resolution.
struct Look {
    const char* name;
    int32_t blendMode;
    int32_t ssaaCount;
    int32_t renderBicubic;
    bool fineGrid;
    bool collider;
    float opacity, brightness, exposure, saturation, cellLife;
};

// Between two frames of one depth, channel by channel.
struct Difference {
    double most = 0;          // in the depth's own units
    std::size_t changed = 0;  // channels that differ at all
};

Difference difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t bpp) {
    Difference d;
    const std::size_t channels = a.size() / std::size_t(bpp / 4);
    for (std::size_t k = 0; k < channels; ++k) {
        double x = 0, y = 0;
        if (bpp == 4) {
            x = a[k], y = b[k];
        } else if (bpp == 8) {
            uint16_t p, q;
            std::memcpy(&p, &a[2 * k], 2);
            std::memcpy(&q, &b[2 * k], 2);
            x = p, y = q;
        } else {
            float p, q;
            std::memcpy(&p, &a[4 * k], 4);
            std::memcpy(&q, &b[4 * k], 4);
            x = p, y = q;
        }
        d.most = std::max(d.most, std::fabs(x - y));
        d.changed += x != y;
    }
    return d;
}

// Most two frames of a depth may differ by, in that depth's units.
struct Allowance {
    int32_t bpp;
    double most;
};

// Shading into a cleared frame, and a grid of one colour.
class ShadeFixture : public SolverFixture {
protected:
    // A whole frame shaded by kernel k in work-groups of lx x ly: a column
    // of work-items per pixel, so that texts taking one pixel to a
    // work-item and texts taking two (the surplus items write nothing)
    // shade all of it.
    std::vector<uint8_t> shade(cl_kernel k, RenderArgs args, std::size_t lx = 8, std::size_t ly = 8) {
        const std::size_t bytes = std::size_t(args.outRowBytes) * std::size_t(args.outH);
        args.output = buffer<uint8_t>(bytes);
        const std::size_t columns = std::size_t(args.outW);
        runGroups(k, (columns + lx - 1) / lx * lx, (std::size_t(args.outH) + ly - 1) / ly * ly, lx, ly, args);
        return read<uint8_t>(args.output, bytes);
    }

    // Every cell of the grid the shading reads, coarse and fine, holds d.
    void fillDye(cl_float4 d) {
        ASSERT_EQ(solver().clearBuffers(), CL_SUCCESS);
        const ClApi& cl = clApi();
        for (const auto& [buffer, edge] : {std::pair{solver().dye.get(), solver().gridN},
                                           std::pair{solver().dyeHi.get(), solver().fineEdge}}) {
            if (!buffer || edge <= 0) continue;
            const std::vector<cl_float4> cells(std::size_t(edge) * std::size_t(edge), d);
            ASSERT_EQ(cl.clEnqueueWriteBuffer(solver().queue, buffer, CL_TRUE, 0, cells.size() * sizeof(cl_float4),
                                              cells.data(), 0, nullptr, nullptr),
                      CL_SUCCESS);
        }
    }
};

class ShadeAgainstOldText : public ShadeFixture {
protected:
    // Brings the grid to the smoky state and fills the bloom buffer from it,
    // as every frame does first.
    void SetUp() override {
        SolverFixture::SetUp();
        settings_ = smokySettings();
        const std::vector<float> path = sweep();
        const std::vector<float> collider = disc(solver().gridN);
        ASSERT_EQ(solver().uploadColliderMap(collider.data()), CL_SUCCESS);
        ASSERT_EQ(simulate(solver(), history(), STEPS - 1, settings_.simSpeed * FRAME_DURATION, settings_,
                           path.data(), nullptr, STEPS),
                  CL_SUCCESS);
        std::vector<uint8_t> frame(std::size_t(WIDTH) * HEIGHT * 4);
        ASSERT_EQ(renderToOutput(solver(), frame.data(), WIDTH, HEIGHT, WIDTH * 4, 4, settings_), CL_SUCCESS);
        std::size_t covered = 0;
        for (std::size_t k = 0; k < frame.size(); k += 4) covered += frame[k] != 0;
        ASSERT_GT(covered, frame.size() / 4 / 5) << "the state is smoky enough to say something";
    }

    // Each look at each depth, shaded at width x height by the kernel and by
    // the old text at referencePath.
    void compare(const char* referencePath, int32_t width, int32_t height, const std::vector<Allowance>& depths) {
        const SimSettings& s = settings_;
        const Look looks[] = {
            {"defaults: Screen, bicubic, 4 samples", 2, 4, 1, true, true, 1.0f, s.brightness, 0, 0, 0},
            {"Add, bilinear, 2 samples, exposure, saturation, age", 1, 2, 0, true, true, 1.0f, 1.0f, 0.8f, 0.5f,
             2.0f},
            {"Normal, coarse grid, 1 sample, no collider", 3, 1, 0, false, false, 0.6f, 0.5f, -0.5f, -0.3f, 0},
            {"Add, bicubic, 2 samples, coarse grid", 1, 2, 1, false, true, 0.8f, 1.0f, 0.3f, 0.2f, 0},
        };
        const cl_kernel now = kernel("zarnet_render");
        const cl_kernel old = referenceKernel(referenceProgram(referencePath), "zarnet_render");
        ASSERT_NE(old, nullptr);
        for (const Look& look : looks) {
            for (const Allowance& depth : depths) {
                SCOPED_TRACE(std::string(look.name) + ", " + std::to_string(width) + " x " + std::to_string(height) +
                             ", " + std::to_string(depth.bpp * 2) + "-bit");
                const RenderArgs args{.dye = solver().dye,
                                      .outW = width,
                                      .outH = height,
                                      .outRowBytes = width * depth.bpp,
                                      .bpp = depth.bpp,
                                      .opacity = look.opacity,
                                      .quality = s.quality,
                                      .brightness = look.brightness,
                                      .bloomIntensity = s.bloomIntensity,
                                      .dyeHi = solver().dyeHi,
                                      .dyeN = look.fineGrid ? solver().dyeN : N,
                                      .collider = solver().collider,
                                      .hasCollider = look.collider ? 1 : 0,
                                      .blendMode = look.blendMode,
                                      .bloomBuf = solver().bloomBuf,
                                      .ageHi = solver().age,
                                      .cellLife = look.cellLife,
                                      .oneWayMode = 0,
                                      .ssaaCount = look.ssaaCount,
                                      .renderBicubic = look.renderBicubic,
                                      .saturation = look.saturation,
                                      .exposure = look.exposure};
                const std::vector<uint8_t> want = shade(old, args);
                const std::vector<uint8_t> got = shade(now, args);
                ASSERT_FALSE(std::all_of(want.begin(), want.end(), [](uint8_t b) { return b == 0; }));
                const Difference d = difference(got, want, depth.bpp);
                EXPECT_LE(d.most, depth.most) << d.changed << " channels differ";
            }
        }
    }

    SimSettings settings_;
};

TEST_F(ShadeAgainstOldText, SmokyFramesWithinOneEightBitStepOfTheShadingBeforeItsCheaperPowers) {
    // One step at 8 bits, as allowed. The same allowance would be 128 units
    // of 32768 at 16 bits and 0.004 in float; the powers' forms agree within
    // a few units in the last place (measured: 1 unit, 3.0e-7), so these
    // hold 2 units and 2e-6, where anything more is a fault, not rounding.
    compare(ZARNET_REFERENCE_RENDER, WIDTH, HEIGHT, {{4, 1.0}, {8, 2.0}, {16, 2e-6}});
}

// The late-frame forms round otherwise, never by more than a step at 8 or
// 16 bits. Where four samples share a block their bicubic sums are
// separable, no longer the per-lane text's to the bit (looks of two
// samples, or bilinear, still are), and the gamma's power takes polynomial
// forms that land within about 1e-7 of the power as the library's exp2 and
// log2 do (tests/kernels/gamma_kernel_test.cpp). The allowances sit a little
// above what the forms were measured to differ by, so that anything more is
// a fault: a coefficient, a reduction or a lane gone wrong costs far more.
const std::vector<Allowance> LATE_FRAME_FORMS = {{4, 1.0}, {8, 2.0}, {16, 5e-7}};

// At 1920 x 1080 on the fine grid a work-item's samples fall within one
// 5 x 5 block of cells; at 960 x 540 they often spread wider and take the
// per-lane path.
TEST_F(ShadeAgainstOldText, SmokyFramesWithinRoundingOfTheShadingBeforeItsSamplesSharedTaps) {
    compare(ZARNET_REFERENCE_RENDER_PER_LANE, 1920, 1080, LATE_FRAME_FORMS);
    compare(ZARNET_REFERENCE_RENDER_PER_LANE, WIDTH, HEIGHT, LATE_FRAME_FORMS);
}

TEST_F(ShadeAgainstOldText, SmokyFramesWithinAnEightBitStepOfTheShadingWithSharedTaps) {
    compare(ZARNET_REFERENCE_RENDER_SHARED_TAPS, 1920, 1080, LATE_FRAME_FORMS);
    compare(ZARNET_REFERENCE_RENDER_SHARED_TAPS, WIDTH, HEIGHT, LATE_FRAME_FORMS);
}

// A sample whose density lands within rounding of the threshold is kept or
// skipped as the tap-by-tap sums decide: one kept by one form and skipped
// by the other would move its pixel's alpha by a sixteenth (dense alpha,
// faint colour). Dye of one colour puts every sample there: its weights sum
// to one up to rounding, which differs from sample to sample.
class DensityThreshold : public ShadeFixture {};

TEST_F(DensityThreshold, SamplesAtTheThresholdAreKeptOrSkippedAsTheTapByTapSumsDecide) {
    constexpr int32_t W = 480, H = 270;
    const cl_kernel now = kernel("zarnet_render");
    const cl_kernel old = referenceKernel(referenceProgram(ZARNET_REFERENCE_RENDER_SHARED_TAPS), "zarnet_render");
    ASSERT_NE(old, nullptr);
    const SimSettings s = defaultSimSettings(W, H);
    for (const float red : {0.05f, std::nextafter(0.05f, 1.0f), std::nextafter(0.05f, 0.0f)}) {
        SCOPED_TRACE(red);
        ASSERT_NO_FATAL_FAILURE(fillDye(cl_float4{{red, 0.0f, 0.0f, 1.0f}}));
        const RenderArgs args{.dye = solver().dye,
                              .outW = W,
                              .outH = H,
                              .outRowBytes = W * 4,
                              .bpp = 4,
                              .opacity = 1.0f,
                              .quality = 2,
                              .brightness = s.brightness,
                              .bloomIntensity = 0.0f,
                              .dyeHi = solver().dyeHi,
                              .dyeN = solver().dyeN,
                              .collider = solver().collider,
                              .hasCollider = 0,
                              .blendMode = 2,
                              .bloomBuf = solver().bloomBuf,
                              .ageHi = solver().age,
                              .cellLife = 0.0f,
                              .oneWayMode = 0,
                              .ssaaCount = 4,
                              .renderBicubic = 1,
                              .saturation = 0.0f,
                              .exposure = 0.0f};
        const std::vector<uint8_t> want = shade(old, args);
        const std::vector<uint8_t> got = shade(now, args);
        const Difference d = difference(got, want, 4);
        std::size_t drawn = 0;
        for (std::size_t k = 0; k < want.size(); k += 4) drawn += want[k] != 0;
        ASSERT_GT(drawn, 0u) << "the dye is dense enough to draw";
        EXPECT_LE(d.most, 1.0) << d.changed << " channels differ";
    }
}

// Collider cells whose reach begins or ends inside work-groups: the shading
// skips a group's per-pixel fades only when every cell its pixels' taps can
// reach is empty. Uniform dye makes every pixel shade, so that each fade
// shows; the frames must equal the text before that skip within the
// late-frame forms' rounding, which a fade left out exceeds by far.
class ColliderEdges : public ShadeFixture {};

TEST_F(ColliderEdges, FramesAsTheShadingBeforeItsGroupsSkippedTheirFades) {
    // Single solid cells: a lattice whose spacing (7 x 5) is coprime to the
    // groups' spans in cells at these sizes, so that some cell lies in each
    // column and row of a group's reach, its first and its last; and at
    // each corner of the frame the cells its corner pixel's taps reach
    // first and last: the composition's first and the one past its last.
    std::vector<float> lattice(std::size_t(N) * N, 0.0f), corners(std::size_t(N) * N, 0.0f);
    for (int32_t y = PAD_CELLS; y < PAD_CELLS + COMP_CELLS; y += 5)
        for (int32_t x = PAD_CELLS + 3; x < PAD_CELLS + COMP_CELLS; x += 7) lattice[std::size_t(y) * N + x] = 1.0f;
    for (const int32_t y : {PAD_CELLS, PAD_CELLS + COMP_CELLS})
        for (const int32_t x : {PAD_CELLS, PAD_CELLS + COMP_CELLS}) corners[std::size_t(y) * N + x] = 1.0f;
    const struct {
        const char* name;
        const std::vector<float>& cells;
    } colliders[] = {{"a lattice of single cells", lattice}, {"single cells at the frame's corners", corners}};
    const struct {
        int32_t width, height;
        std::size_t lx, ly;
    } frames[] = {{1920, 1080, 8, 8}, {960, 540, 8, 8}, {301, 173, 8, 8}, {960, 540, 16, 2}, {301, 173, 2, 16}};

    cl_mem dye = buffer(std::vector<cl_float4>(std::size_t(N) * N, cl_float4{{0.3f, 0.25f, 0.2f, 2.0f}}));
    cl_mem bloom = buffer<cl_float4>(std::size_t(N) * N);
    cl_mem age = buffer<float>(std::size_t(N) * N);
    const cl_kernel now = kernel("zarnet_render");
    const cl_kernel old = referenceKernel(referenceProgram(ZARNET_REFERENCE_RENDER_SHARED_TAPS), "zarnet_render");
    ASSERT_NE(old, nullptr);
    for (const auto& collider : colliders) {
        cl_mem cells = buffer(collider.cells);
        for (const auto& frame : frames) {
            for (const int32_t bpp : {4, 16}) {
                SCOPED_TRACE(std::string(collider.name) + ", " + std::to_string(frame.width) + " x " +
                             std::to_string(frame.height) + " in groups of " + std::to_string(frame.lx) + " x " +
                             std::to_string(frame.ly) + ", " + std::to_string(bpp * 2) + "-bit");
                RenderArgs args{.dye = dye,
                                .outW = frame.width,
                                .outH = frame.height,
                                .outRowBytes = frame.width * bpp,
                                .bpp = bpp,
                                .opacity = 1.0f,
                                .quality = 2,
                                .brightness = 1.0f,
                                .dyeHi = dye,
                                .dyeN = N,
                                .collider = cells,
                                .hasCollider = 1,
                                .blendMode = 2,
                                .bloomBuf = bloom,
                                .ageHi = age,
                                .ssaaCount = 4,
                                .renderBicubic = 1};
                const std::vector<uint8_t> want = shade(old, args, frame.lx, frame.ly);
                const std::vector<uint8_t> got = shade(now, args, frame.lx, frame.ly);
                args.hasCollider = 0;
                const std::vector<uint8_t> open = shade(old, args, frame.lx, frame.ly);
                const Difference faded = difference(want, open, bpp);
                ASSERT_GT(faded.changed, 0u) << "the collider fades some of the frame";
                const Difference d = difference(got, want, bpp);
                EXPECT_LE(d.most, bpp == 4 ? LATE_FRAME_FORMS[0].most : LATE_FRAME_FORMS[2].most)
                    << d.changed << " channels differ";
            }
        }
    }
}

class OddWidths : public ShadeFixture {};

// Uniform dye shades every pixel alike, so at 17, 33 and 1921 pixels the
// last column must look as its neighbour does, as it does one pixel wider.
TEST_F(OddWidths, TheLastColumnIsShadedAsTheOthers) {
    ASSERT_NO_FATAL_FAILURE(fillDye(cl_float4{{0.3f, 0.25f, 0.2f, 2.0f}}));
    constexpr int32_t ROWS = 8;
    for (const int32_t width : {17, 18, 33, 34, 1921, 1922}) {
        SCOPED_TRACE(width);
        SimSettings s = defaultSimSettings(width, ROWS);
        s.bloomIntensity = 0;
        s.cellLife = 0;
        s.hasCollider = false;
        s.hasSourceLayer = false;
        std::vector<uint8_t> frame(std::size_t(width) * ROWS * 4, 0);
        ASSERT_EQ(renderToOutput(solver(), frame.data(), width, ROWS, width * 4, 4, s), CL_SUCCESS);
        for (int32_t y = 0; y < ROWS; ++y) {
            const uint8_t* last = &frame[(std::size_t(y) * width + std::size_t(width - 1)) * 4];
            const uint8_t* before = last - 4;
            EXPECT_GT(last[0], 100) << "row " << y << ": the smoke's alpha reaches the last column";
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(last[k], before[k], 1) << "row " << y << " channel " << k;
        }
    }
}

}  // namespace
}  // namespace zarnet::test
