// Work-items beyond the grid do nothing: every kernel of the advection, age,
// projection, vorticity, turbulence and bloom passes gives the same result
// over a range rounded up past the grid as over the grid itself, and writes
// nothing past the last cell.

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "gpu/solver_context.h"
#include "tests/support/cl_fixture.h"

namespace zarnet::test {
namespace {

// Runs each kernel twice from identical inputs, once over its own grid and once over a range one
// group larger each way, and requires bit-identical output buffers. The output has spare room
// behind its last cell, so a stray write lands in memory the test can read back and compare with
// the starting pattern. Binding makes new, deterministically filled buffers every time; this is
// what makes the runs comparable, also for kernels that update their output in place. Binding must
// come before the dispatch, which uses the arguments last set on the kernel.
constexpr int DYE_N = 2 * N;

// The width must equal the factor that bind multiplies the room by for the same kernel: a larger
// one would read past the buffer, a smaller one would leave part of the room unchecked.
struct BoundsCase {
    const char* name;
    const char* kernel;
    int grid;            // edge of the kernel's work grid
    std::size_t width;   // floats per element of the buffer it writes
};
void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

// Cells of a grid plus room for every index a work-item of the range rounded
// up by a group could form.
std::size_t withRoom(int grid) { return static_cast<std::size_t>(grid) * (grid + 9); }

class GridBoundsTest : public ClFixture, public ::testing::WithParamInterface<BoundsCase> {
protected:
    // A float buffer of `count` floats with a varied, positive pattern.
    cl_mem pattern(std::size_t count, float scale = 1.0f) {
        // The values run from 0.25 to 1.249 times the scale. As 7919 and 1000 share no factor,
        // 1000 consecutive elements all differ, so neighbouring cells give stencils something to
        // work on. The same count and scale always give the same data.
        std::vector<float> v(count);
        for (std::size_t i = 0; i < count; ++i) v[i] = scale * (0.25f + static_cast<float>((i * 7919) % 1000) / 1000.0f);
        return buffer(v);
    }
    template <class Args>
    void bindTo(cl_kernel k, const Args& args) {
        // A fatal assertion can only stand in a function returning void, which is why this is
        // split from bind. On failure it leaves this helper alone; bind carries on.
        ASSERT_EQ(setKernelArgs(k, args), CL_SUCCESS);
    }
    // Binds the kernel's arguments on fresh buffers and returns the one it writes.
    cl_mem bind(const std::string& name, int grid) {
        cl_kernel k = kernel(name);
        const std::size_t cells = static_cast<std::size_t>(grid) * grid;
        // With groups of 8, the wider range reaches x = y = grid + 7, whose row-major index is
        // grid * grid + 8 * grid + 7. That is below grid * (grid + 9) for any grid above 7.
        const std::size_t room = withRoom(grid);
        cl_mem out;
        if (name == "zarnet_advect") {
            // The third buffer gets the spare room as well, but only the first is returned and
            // compared.
            out = pattern(room * 2);
            bindTo(k, AdvectArgs{out, pattern(cells * 2), pattern(room * 4), pattern(cells * 4), 1.0f, 0.5f,
                                 pattern(cells), int32_t{1}, 0.5f, 0.5f, 0.5f, int32_t{0}});
        } else if (name == "zarnet_advect_dye") {
            // Here the grid is DYE_N, so cells counts dye cells. The buffers sized by N * N stay
            // on the coarser grid.
            out = pattern(room * 4);
            bindTo(k, AdvectDyeArgs{out, pattern(cells * 4), pattern(N * N * 2), 1.0f, 0.5f, int32_t{DYE_N},
                                    pattern(N * N), int32_t{1}, int32_t{1}});
        } else if (name == "zarnet_advect_age") {
            out = pattern(room);
            bindTo(k, AdvectAgeArgs{out, pattern(cells), pattern(cells * 2), 1.0f, 0.5f});
        } else if (name == "zarnet_blur_age") {
            out = pattern(room);
            bindTo(k, BlurAgeArgs{out, pattern(cells)});
        } else if (name == "zarnet_reset_age_at_source") {
            out = pattern(room);
            // The 0.02 scale puts this buffer's floats between 0.005 and 0.025, on both sides of
            // the 0.01 passed before it.
            bindTo(k, ResetAgeArgs{out, 0.99f, 0.99f, 1.0f, int32_t{1}, 0.01f, 0.99f, pattern(cells * 4, 0.02f),
                                   int32_t{1}});
        } else if (name == "zarnet_divergence") {
            out = pattern(room);
            bindTo(k, DivergenceArgs{out, pattern(cells * 2), pattern(cells), int32_t{1}, 0.5f});
        } else if (name == "zarnet_pressure") {
            out = pattern(room);
            bindTo(k, PressureArgs{out, pattern(cells), pattern(cells), int32_t{1}, int32_t{1}});
        } else if (name == "zarnet_gradient_sub") {
            out = pattern(room * 2);
            bindTo(k, GradientSubArgs{out, pattern(cells), pattern(cells), int32_t{1}});
        } else if (name == "zarnet_curl") {
            out = pattern(room);
            bindTo(k, CurlArgs{out, pattern(cells * 2)});
        } else if (name == "zarnet_vorticity") {
            out = pattern(room * 2);
            bindTo(k, VorticityArgs{out, pattern(cells), pattern(cells * 4), 5.0f, 0.1f});
        } else if (name == "zarnet_turbulence") {
            out = pattern(room * 2);
            // A strength of 1 is above the 0.001 gate; below it the kernel would leave the
            // velocity alone and the test would prove nothing. The lattice size does not depend on
            // the grid.
            bindTo(k, TurbulenceArgs{out, 1.0f, 0.5f, 0.5f, 1.0f, pattern(TURB_LATTICE_FLOATS)});
        } else if (name == "bloom_extract_h_blur") {
            out = pattern(room * 4);
            bindTo(k, BloomExtractArgs{out, pattern(cells * 4), 0.2f});
        } else {
            // This branch takes every name not matched above, so a new kernel needs its own branch
            // or it is bound with the bloom blur's arguments.
            out = pattern(room * 4);
            bindTo(k, BloomBlurArgs{out, pattern(cells * 4)});
        }
        return out;
    }
};

TEST_P(GridBoundsTest, RangeBeyondTheGridChangesNothing) {
    const BoundsCase& c = GetParam();
    const std::size_t held = withRoom(c.grid) * c.width;
    auto runOver = [&](std::size_t range) {
        // The arguments stay on the kernel object, so the kernel() call in the dispatch has to
        // yield the one bound here.
        cl_mem out = bind(c.kernel, c.grid);
        dispatch2d(device().queue, kernel(c.kernel), roundUpToGroup(range), roundUpToGroup(range));
        finish();
        return read<float>(out, held);
    };
    // This range equals the grid only if the grid edge is a multiple of the group size; otherwise
    // rounding already takes it past the edge.
    const std::vector<float> exact = runOver(c.grid);
    const std::vector<float> over = runOver(c.grid + 1);
    // The cells inside the grid matter too: an unguarded item at x = grid, y = 0 would form index
    // grid, which is cell (0, 1), and never touch the spare room.
    ASSERT_EQ(std::memcmp(exact.data(), over.data(), held * sizeof(float)), 0) << "a work-item past the grid wrote";
    // Two equal runs could both have written past the grid, so the room is also checked against
    // the pattern itself. This bind is not followed by a dispatch, so it yields the untouched
    // starting contents.
    const std::vector<float> initial = read<float>(bind(c.kernel, c.grid), held);
    const std::size_t cells = static_cast<std::size_t>(c.grid) * c.grid;
    for (std::size_t i = cells * c.width; i < held; ++i) ASSERT_EQ(over[i], initial[i]) << "element " << i;
}

INSTANTIATE_TEST_SUITE_P(Kernels, GridBoundsTest,
                         ::testing::Values(BoundsCase{"Advect", "zarnet_advect", N, 2},
                                           BoundsCase{"AdvectDye", "zarnet_advect_dye", DYE_N, 4},
                                           BoundsCase{"AdvectAge", "zarnet_advect_age", N, 1},
                                           BoundsCase{"BlurAge", "zarnet_blur_age", N, 1},
                                           BoundsCase{"ResetAge", "zarnet_reset_age_at_source", N, 1},
                                           BoundsCase{"Divergence", "zarnet_divergence", N, 1},
                                           BoundsCase{"Pressure", "zarnet_pressure", N, 1},
                                           BoundsCase{"GradientSub", "zarnet_gradient_sub", N, 2},
                                           BoundsCase{"Curl", "zarnet_curl", N, 1},
                                           BoundsCase{"Vorticity", "zarnet_vorticity", N, 2},
                                           BoundsCase{"Turbulence", "zarnet_turbulence", N, 2},
                                           BoundsCase{"BloomExtract", "bloom_extract_h_blur", N, 4},
                                           BoundsCase{"BloomVertical", "bloom_v_blur", N, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarnet::test
