// Kernels whose work-item 0 answers for its group through local memory, or
// whose work-items fill a table the group reads, each run on a few small
// groups. On PoCL these only check the answer's effect:
// its CPU device runs work-item 0 first, so a missing barrier never shows.
// CMakeLists.txt runs them a second time on Oclgrind, whose race detector
// reports an unfenced read of the shared answer whatever the order.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gpu/step.h"
#include "tests/kernels/grid_cells.h"
#include "tests/support/cl_fixture.h"

namespace zarnet::test {
namespace {

using LocalMemoryFence = ClFixture;

// A 16 x 16 frame in four 8 x 8 groups over a dye grid whose only colour lies
// under the first group's pixels (the frame spans cells 64 to 320, 16 to a
// pixel): that group shades, the others are skipped.
TEST_F(LocalMemoryFence, RenderSharesWhetherItsGroupSeesColour) {
    constexpr int32_t EDGE = 16;
    std::vector<cl_float4> dye(N * N, f4(0, 0, 0, 0));
    for (int y = 64; y < 96; ++y)
        for (int x = 64; x < 96; ++x) dye[cellIndex(x, y)] = f4(0.5f, 0.4f, 0.3f, 2.0f);
    std::vector<uint8_t> pixels(EDGE * EDGE * 4, 0);
    const cl_mem out = buffer(pixels);
    const cl_mem dyeIn = buffer(dye);
    const cl_mem zeros4 = buffer<cl_float4>(N * N, f4(0, 0, 0, 0));
    const cl_mem zeros = buffer<float>(N * N, 0.0f);
    runGroups(kernel("zarnet_render"), EDGE, EDGE, 8, 8,
              RenderArgs{dyeIn, out, EDGE, EDGE, EDGE * 4, 4, 1.0f, 1, 0.0f, 0.0f, zeros4, int32_t{N}, zeros, 0,
                         1, zeros4, zeros, 0.0f, 0, 1, 0, 0.0f, 0.0f});
    pixels = read<uint8_t>(out, pixels.size());
    EXPECT_GT(pixels[3], 0) << "pixel 0, 0 lies over the dye";
    for (int y = 8; y < EDGE; ++y)
        for (int x = 8; x < EDGE; ++x) ASSERT_EQ(pixels[(y * EDGE + x) * 4 + 3], 0) << x << "," << y;
}

// Dye everywhere under a 16 x 16 frame, a solid band across the cells
// under its top rows (cells 64 to 79 of the rows; a row of pixels spans 16):
// the top group reaches the band and fades its pixels there to nothing, the
// bottom group finds no collider cell within reach and shades its pixels in
// full.
TEST_F(LocalMemoryFence, RenderSharesWhetherItsGroupReachesTheCollider) {
    constexpr int32_t EDGE = 16;
    std::vector<float> solid(N * N, 0.0f);
    for (int y = 64; y < 80; ++y)
        for (int x = 0; x < N; ++x) solid[cellIndex(x, y)] = 1.0f;
    std::vector<uint8_t> pixels(EDGE * EDGE * 4, 0);
    const cl_mem out = buffer(pixels);
    const cl_mem dyeIn = buffer<cl_float4>(N * N, f4(0.5f, 0.4f, 0.3f, 2.0f));
    const cl_mem zeros4 = buffer<cl_float4>(N * N, f4(0, 0, 0, 0));
    const cl_mem zeros = buffer<float>(N * N, 0.0f);
    const cl_mem collider = buffer(solid);
    runGroups(kernel("zarnet_render"), EDGE, EDGE, 8, 8,
              RenderArgs{dyeIn, out, EDGE, EDGE, EDGE * 4, 4, 1.0f, 1, 0.0f, 0.0f, zeros4, int32_t{N}, collider, 1,
                         1, zeros4, zeros, 0.0f, 0, 1, 0, 0.0f, 0.0f});
    pixels = read<uint8_t>(out, pixels.size());
    for (int x = 0; x < EDGE; ++x) {
        EXPECT_EQ(pixels[x * 4], 0) << "pixel " << x << ", 0 lies inside the band";
        EXPECT_GT(pixels[(12 * EDGE + x) * 4], 0) << "pixel " << x << ", 12 lies far from it";
    }
}

// Still flow on the fine grid, dye in the first group only: that group copies
// its dye, the others write zeros without sampling.
TEST_F(LocalMemoryFence, FineAdvectionSharesWhetherItsGroupSamples) {
    constexpr int32_t DYE_N = 2 * N;
    std::vector<cl_float4> dye(std::size_t(DYE_N) * DYE_N, f4(0, 0, 0, 0));
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x) dye[cellIndex(x, y, DYE_N)] = f4(0.5f, 0.4f, 0.3f, 1.0f);
    const cl_mem dyeIn = buffer(dye);
    const cl_mem dyeOut = buffer<cl_float4>(dye.size(), f4(-1, -1, -1, -1));
    const cl_mem still = buffer<cl_float2>(N * N, f2(0, 0));
    const cl_mem open = buffer<float>(N * N, 0.0f);
    runGroups(kernel("zarnet_advect_dye"), fineAdvectionColumns(16), 16, 8, 8,
              AdvectDyeArgs{dyeOut, dyeIn, still, 1.0f, 0.0f, DYE_N, open, 0, 0});
    for (int y = 0; y < 16; ++y) {
        const std::vector<cl_float4> row = read<cl_float4>(dyeOut, 16, cellIndex(0, y, DYE_N));
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(row[x].s[c], dye[cellIndex(x, y, DYE_N)].s[c]) << x << "," << y;
    }
}

// A deposit in low cell 0, 0, within the gather of the first group only (the
// next one's reaches down to low cell 1): that group gathers it onto the fine
// dye, the others leave their cells as they were.
TEST_F(LocalMemoryFence, FineInjectionSharesWhetherItsGroupIsNearADeposit) {
    constexpr int32_t DYE_N = 2 * N;
    std::vector<cl_float4> emit(N * N, f4(0, 0, 0, 0));
    emit[cellIndex(0, 0)] = f4(0.5f, 0.4f, 0.3f, 1.0f);
    const cl_mem emitBuf = buffer(emit);
    const cl_mem fine = buffer<cl_float4>(std::size_t(DYE_N) * DYE_N, f4(0, 0, 0, 0));
    runGroups(kernel("zarnet_inject_hires"), 16, 16, 8, 8, InjectHiresArgs{emitBuf, fine, DYE_N});
    EXPECT_GT(read<cl_float4>(fine, 1, cellIndex(1, 1, DYE_N))[0].s[3], 0.0f);
    for (int y = 8; y < 16; ++y) {
        const std::vector<cl_float4> row = read<cl_float4>(fine, 8, cellIndex(8, y, DYE_N));
        for (const cl_float4& cell : row) ASSERT_EQ(cell.s[3], 0.0f) << "row " << y;
    }
}

// A bright cell on a density edge at (5, 5): the bloom extraction's taps in
// row 5 of four 8 x 8 groups read its gates from their rows' tables, which
// every work-item of the row fills in part; cells 3 apart from it glow by
// the Gaussian's weights, the other rows not at all.
TEST_F(LocalMemoryFence, BloomExtractionReadsItsRowsTableOfGates) {
    constexpr float WEIGHTS[6] = {0.1596f, 0.1483f, 0.1183f, 0.0814f, 0.0483f, 0.0247f};
    const float total = 0.0001f + WEIGHTS[0] + 2.0f * (WEIGHTS[1] + WEIGHTS[2] + WEIGHTS[3] + WEIGHTS[4] + WEIGHTS[5]);
    std::vector<cl_float4> dye(N * N, f4(0, 0, 0, 0));
    dye[cellIndex(5, 5)] = f4(1, 1, 1, 0);
    dye[cellIndex(6, 5)] = f4(0, 0, 0, 1);
    const cl_mem out = buffer<cl_float4>(N * N, f4(-9, -9, -9, -9));
    runGroups(kernel("bloom_extract_h_blur"), 16, 16, 8, 8, BloomExtractArgs{out, buffer(dye), 0.0f});
    for (int y = 0; y < 16; ++y) {
        const std::vector<cl_float4> row = read<cl_float4>(out, 16, cellIndex(0, y));
        for (int x = 0; x < 16; ++x) {
            const int d = x - 5;
            const float want = y == 5 && d % 3 == 0 ? WEIGHTS[std::abs(d) / 3] / total : 0.0f;
            ASSERT_NEAR(row[x].s[0], want, 1e-6f) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace zarnet::test
