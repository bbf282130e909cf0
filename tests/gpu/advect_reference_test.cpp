// The fine-grid advection against its text before it took eight cells per
// work-item (reference_advection.cl, run with the program's other sections):
// from a smoky state, over a few steps, the fine dye must match byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gpu/simulate.h"
#include "gpu/step.h"
#include "host/default_settings.h"
#include "kernels/program_sections.h"
#include "pipeline/emitter_path.h"
#include "pipeline/render_plan.h"
#include "tests/support/cl_fixture.h"

namespace zarnet::test {
namespace {

// Simulates forty steps to get a realistic dye and velocity field, then feeds these and two
// synthetic fields to the current advection kernel and to the one built from the old text. Each
// case gives both kernels the same start, velocity and settings, and lets each run on from its own
// output for a few steps. After every step the two results are compared bit by bit, together with
// a count of cells that still hold dye, so that two empty results cannot pass for agreement.
constexpr int32_t WIDTH = 960;
constexpr int32_t HEIGHT = 540;
constexpr int32_t STEPS = 40;
constexpr int32_t CHAINED_STEPS = 3;

// The program's sections with the advection's old text in place of its own.
std::string referenceProgram() {
    std::ifstream file(ZARNET_REFERENCE_ADVECTION, std::ios::binary);
    std::ostringstream old;
    old << file.rdbuf();
    EXPECT_FALSE(old.str().empty()) << "cannot read " << ZARNET_REFERENCE_ADVECTION;
    std::string text;
    for (int k = 0; k < PROGRAM_SECTION_COUNT; ++k) {
        // Section 1 is the advection. This index must follow if the order of the sections changes,
        // or the old text would replace something else.
        if (k == 1)
            text += old.str();
        else
            text.append(PROGRAM_SECTIONS[k], PROGRAM_SECTION_LENGTHS[k]);
    }
    return text;
}

// A source sweeping the lower half past a solid disc, swirled by turbulence.
SimSettings smokySettings() {
    SimSettings s = defaultSimSettings(WIDTH, HEIGHT);
    s.quality = 2;
    s.emitRadius = 1.2f;
    s.force = 150.0f;
    s.intensity = 3.0f;
    s.turb_strength = 0.3f;
    s.hasCollider = true;
    return s;
}

// One x, y pair per step, interleaved, so 80 floats. The source runs from pixel (192, 405) at step
// 0 to (768, 297) at step 39; dividing by STEPS - 1 makes the last step land exactly on the end.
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
    const float cx = n * 0.5f, cy = n * 0.4f, r = n / 10.0f;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            const float d = std::sqrt((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy));
            // Coverage is 0.5 where d equals r and ramps over four cells, reaching 1 at r - 2 and
            // 0 at r + 2.
            grid[std::size_t(y) * n + x] = std::clamp((r - d) / 4.0f + 0.5f, 0.0f, 1.0f);  // soft rim
        }
    return grid;
}

// Dye in every fine cell: smooth colours with exact zeros, values below the
// flush and negative ones here and there.
std::vector<cl_float4> fullField(int32_t n) {
    std::vector<cl_float4> dye(std::size_t(n) * n);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            const float a = 0.5f + 0.5f * std::sin(0.013f * x + 0.021f * y);
            const float b = 0.5f + 0.5f * std::cos(0.017f * x - 0.011f * y);
            cl_float4 d = {{a, b * 0.7f, a * b, 0.2f + 0.8f * b}};
            if ((x * 7 + y * 13) % 97 == 0) d = {{0.0f, 0.0f, 0.0f, 0.0f}};
            // Comes after the zero pattern and wins where both match, as at cell (0, 0).
            if ((x * 5 + y * 3) % 89 == 0) d = {{2e-6f, -0.1f, 0.3f, 8e-6f}};
            dye[std::size_t(y) * n + x] = d;
        }
    return dye;
}

// Every coarse velocity towards the grid's centre at that speed (cells per
// unit of time), so that back-traces leave the grid past every edge.
std::vector<cl_float2> inward(float speed) {
    std::vector<cl_float2> vel(std::size_t(N) * N);
    for (int32_t y = 0; y < N; ++y)
        for (int32_t x = 0; x < N; ++x) {
            const float dx = N * 0.5f - x, dy = N * 0.5f - y;
            // The floor of 1 avoids dividing by zero at the centre. Elsewhere the vector has the
            // full speed: at x = 0 on the middle row it points right, so its back-trace leaves
            // over the left edge.
            const float len = std::max(std::sqrt(dx * dx + dy * dy), 1.0f);
            vel[std::size_t(y) * N + x] = {{speed * dx / len, speed * dy / len}};
        }
    return vel;
}

class AdvectAgainstOldText : public SolverFixture {};

TEST_F(AdvectAgainstOldText, FineDyeMatchesByteForByteOverSteps) {
    const SimSettings s = smokySettings();
    const float dt = s.simSpeed * FRAME_DURATION;
    const std::vector<float> path = sweep();
    const std::vector<float> collider = disc(solver().gridN);
    // Uploaded before the simulation so that the smoke forms around the disc. The cases with a
    // collider read this same map later.
    ASSERT_EQ(solver().uploadColliderMap(collider.data()), CL_SUCCESS);
    ASSERT_EQ(simulate(solver(), history(), STEPS - 1, dt, s, path.data(), nullptr, STEPS), CL_SUCCESS);
    const int32_t fineN = solver().dyeN;
    // The case names and the remainders they describe depend on this edge, a multiple of eight.
    ASSERT_EQ(fineN, 1536);
    const std::size_t cells = std::size_t(fineN) * fineN;
    const std::vector<cl_float4> smoky = read<cl_float4>(solver().dyeHi, cells);
    const std::vector<cl_float2> swirl = read<cl_float2>(solver().vel, std::size_t(N) * N);
    std::size_t held = 0;
    for (const cl_float4& d : smoky) held += d.s[3] > 1e-5f;
    // More than a twentieth of the cells, 117964 of 2359296, must hold dye.
    ASSERT_GT(held, cells / 20) << "the state is smoky enough to say something";
    std::vector<cl_float2> fastSwirl = swirl;
    for (cl_float2& v : fastSwirl) v = {{v.s[0] * 40.0f, v.s[1] * 40.0f}};
    const std::vector<cl_float4> full = fullField(fineN);
    const std::vector<cl_float2> edges = inward(60.0f);

    // The pointers refer to vectors that must outlive the table, and dye must hold at least dyeN
    // squared cells.
    struct Case {
        const char* name;
        const std::vector<cl_float4>* dye;
        const std::vector<cl_float2>* vel;
        int32_t dyeN;
        int32_t hasCollider, oneWayMode;
        float dissipation;
    };
    // The shortened edges leave a partly filled last work-item: 1535 = 191 * 8 + 7, 1532 = 191 * 8
    // + 4 and 1529 = 191 * 8 + 1.
    const Case cases[] = {
        {"smoky state, collider", &smoky, &swirl, fineN, 1, 0, 0.3f},
        {"smoky state, no collider", &smoky, &swirl, fineN, 0, 0, 0.0f},
        {"smoky state, one-way collider", &smoky, &swirl, fineN, 1, 1, 0.3f},
        {"smoky state, too fast to look around", &smoky, &fastSwirl, fineN, 1, 0, 0.3f},
        {"full field, collider", &full, &swirl, fineN, 1, 0, 0.3f},
        {"full field, traces past every edge", &full, &edges, fineN, 0, 0, 0.3f},
        {"full field, edge of 1535: seven cells in the last work-item", &full, &edges, fineN - 1, 1, 0, 0.3f},
        {"full field, edge of 1532: four cells in the last work-item", &full, &swirl, fineN - 4, 0, 0, 0.3f},
        {"full field, edge of 1529: one cell in the last, one-way collider", &full, &swirl, fineN - 7, 1, 1, 0.0f},
    };
    const cl_kernel now = kernel("zarnet_advect_dye");
    const cl_kernel old = referenceKernel(referenceProgram(), "zarnet_advect_dye");
    ASSERT_NE(old, nullptr);
    // A cell that only one kernel skips in the first step keeps this value and shows up as a
    // difference. If both skip it, its negative alpha keeps it out of the lit count.
    const cl_float4 unwritten = {{-99.0f, -99.0f, -99.0f, -99.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t n = std::size_t(c.dyeN) * c.dyeN;
        // Takes the first n cells of the flat array, not a cropped square. With an edge of 1535,
        // row 1 starts at the last cell of the field's row 0, so the picture shears, but equally
        // for both kernels.
        const std::vector<cl_float4> start(c.dye->begin(), c.dye->begin() + std::ptrdiff_t(n));
        const cl_mem vel = buffer(*c.vel);
        cl_mem wantIn = buffer(start), wantOut = buffer<cl_float4>(n, unwritten);
        cl_mem gotIn = buffer(start), gotOut = buffer<cl_float4>(n, unwritten);
        for (int32_t k = 0; k < CHAINED_STEPS; ++k) {
            AdvectDyeArgs args{.dye_out = wantOut, .dye_in = wantIn, .vel_in = vel, .dt = dt,
                               .dissipation = c.dissipation, .dyeN = c.dyeN, .collider = solver().collider,
                               .hasCollider = c.hasCollider, .oneWayMode = c.oneWayMode};
            // The old text handles one cell per work-item, so its range is the full grid; the
            // current kernel needs fewer columns. Otherwise only the dye buffers differ between
            // the two runs.
            run(old, std::size_t(c.dyeN), std::size_t(c.dyeN), args);
            args.dye_out = gotOut;
            args.dye_in = gotIn;
            run(now, fineAdvectionColumns(c.dyeN), std::size_t(c.dyeN), args);
            const std::vector<cl_float4> want = read<cl_float4>(wantOut, n);
            const std::vector<cl_float4> got = read<cl_float4>(gotOut, n);
            std::size_t differ = 0, lit = 0;
            for (std::size_t i = 0; i < n; ++i) {
                // Compares bits, not values, so 0.0 and -0.0 count as different.
                differ += std::memcmp(&want[i], &got[i], sizeof(cl_float4)) != 0;
                lit += want[i].s[3] > 0.0f;
            }
            EXPECT_EQ(differ, 0u) << "cells differ after step " << k + 1;
            EXPECT_GT(lit, n / 20) << "dye left after step " << k + 1;
            // Each kernel's output becomes its own next input, so a deviation can carry on into
            // later steps. The former input is then overwritten.
            std::swap(wantIn, wantOut);
            std::swap(gotIn, gotOut);
        }
    }
}

}  // namespace
}  // namespace zarnet::test
