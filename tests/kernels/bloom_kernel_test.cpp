// The two bloom passes on the device: the density and gradient gates, the
// spaced Gaussian and the clamped border taps; and the extraction's table of
// gates against the text before it, at several work-group shapes.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cfloat>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kernels/program_sections.h"

#include "tests/kernels/grid_cells.h"
#include "tests/support/cl_fixture.h"

namespace zarnet::test {
namespace {


constexpr float WEIGHTS[6] = {0.1596f, 0.1483f, 0.1183f, 0.0814f, 0.0483f, 0.0247f};
// All eleven weights plus the starting 0.0001.
const float WEIGHT_TOTAL = 0.0001f + WEIGHTS[0] +
                           2.0f * (WEIGHTS[1] + WEIGHTS[2] + WEIGHTS[3] + WEIGHTS[4] + WEIGHTS[5]);

class BloomTest : public ClFixture {
protected:
    std::vector<cl_float4> horizontal(const std::vector<cl_float4>& dye, float threshold) {
        cl_mem tmp = buffer<cl_float4>(N * N, f4(-9, -9, -9, -9));
        run(kernel("bloom_extract_h_blur"), N, N, BloomExtractArgs{tmp, buffer(dye), threshold});
        return read<cl_float4>(tmp, N * N);
    }
    std::vector<cl_float4> bothPasses(const std::vector<cl_float4>& dye, float threshold) {
        cl_mem tmp = buffer<cl_float4>(N * N);
        cl_mem out = buffer<cl_float4>(N * N, f4(-9, -9, -9, -9));
        run(kernel("bloom_extract_h_blur"), N, N, BloomExtractArgs{tmp, buffer(dye), threshold});
        run(kernel("bloom_v_blur"), N, N, BloomBlurArgs{out, tmp});
        return read<cl_float4>(out, N * N);
    }
};

// A bright cell (x, y) with no density of its own, on a density edge: its
// right neighbour holds density 1 and no colour, so only the bright cell
// passes both gates.
std::vector<cl_float4> glowingEdgeAt(int x, int y, cl_float4 colour) {
    std::vector<cl_float4> dye(N * N, f4(0, 0, 0, 0));
    dye[cellIndex(x, y)] = colour;
    dye[cellIndex(x + 1, y)] = f4(0, 0, 0, 1.0f);
    return dye;
}

float maxAbs(const std::vector<cl_float4>& v) {
    float m = 0.0f;
    for (const cl_float4& c : v)
        for (float f : c.s) m = std::max(m, std::fabs(f));
    return m;
}

TEST_F(BloomTest, FlatOrIsolatedDyeDoesNotGlow) {
    EXPECT_EQ(maxAbs(bothPasses(std::vector<cl_float4>(N * N, f4(2, 2, 2, 3)), 0.0f)), 0.0f);

    std::vector<cl_float4> isolated(N * N, f4(0, 0, 0, 0));
    isolated[cellIndex(100, 100)] = f4(5, 5, 5, 5);
    EXPECT_EQ(maxAbs(bothPasses(isolated, 0.0f)), 0.0f);
}

TEST_F(BloomTest, GatedCellSpreadsOverSpacedLattice) {
    const cl_float4 colour = f4(1.0f, 0.5f, 0.25f, 0.0f);
    const std::vector<cl_float4> out = bothPasses(glowingEdgeAt(100, 100, colour), 0.0f);
    for (int dy = -16; dy <= 16; ++dy) {
        for (int dx = -16; dx <= 16; ++dx) {
            float expect = 0.0f;
            if (dx % 3 == 0 && dy % 3 == 0 && std::abs(dx) <= 15 && std::abs(dy) <= 15)
                expect = WEIGHTS[std::abs(dx) / 3] * WEIGHTS[std::abs(dy) / 3] / (WEIGHT_TOTAL * WEIGHT_TOTAL);
            const cl_float4 got = out[cellIndex(100 + dx, 100 + dy)];
            ASSERT_NEAR(got.s[0], expect * colour.s[0], 1e-6f) << dx << "," << dy;
            ASSERT_NEAR(got.s[1], expect * colour.s[1], 1e-6f) << dx << "," << dy;
            ASSERT_NEAR(got.s[3], 0.0f, 1e-6f) << dx << "," << dy;
        }
    }
}

// Density gate: a Hermite band 0.2 wide above the threshold on the largest
// colour channel; checked on the bright cell's own horizontal output.
TEST_F(BloomTest, DensityGateFollowsLargestChannel) {
    struct Case {
        float threshold;
        cl_float4 colour;
        float gate;
    };
    const Case cases[] = {
        {0.5f, f4(0.5f, 0.5f, 0.5f, 0), 0.0f},  {0.5f, f4(0.6f, 0.0f, 0.0f, 0), 0.5f},
        {0.5f, f4(0.0f, 0.7f, 0.0f, 0), 1.0f},  {0.5f, f4(0.1f, 0.2f, 0.9f, 0), 1.0f},
        {0.0f, f4(0.2f, 0.0f, 0.0f, 0), 1.0f},  {0.0f, f4(0.0f, 0.0f, 0.1f, 0), 0.5f},
        {0.3f, f4(0.35f, 0.0f, 0.0f, 0), 0.15625f},  // t = 0.25
    };
    for (const Case& c : cases) {
        const std::vector<cl_float4> out = horizontal(glowingEdgeAt(100, 100, c.colour), c.threshold);
        const float scale = c.gate * WEIGHTS[0] / WEIGHT_TOTAL;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[cellIndex(100, 100)].s[k], c.colour.s[k] * scale, 1e-5f) << c.threshold << " channel " << k;
    }
}

// Gradient gate: smoothstep(0.05, 0.35) of the density step next to the cell.
TEST_F(BloomTest, GradientGateFollowsDensityStep) {
    struct Case {
        float step;
        float gate;
    };
    const Case cases[] = {{0.05f, 0.0f}, {0.2f, 0.5f}, {0.35f, 1.0f}, {2.0f, 1.0f}};
    for (const Case& c : cases) {
        std::vector<cl_float4> dye = glowingEdgeAt(100, 100, f4(1, 1, 1, 0));
        dye[cellIndex(101, 100)].s[3] = c.step;
        const std::vector<cl_float4> out = horizontal(dye, 0.0f);
        EXPECT_NEAR(out[cellIndex(100, 100)].s[0], c.gate * WEIGHTS[0] / WEIGHT_TOTAL, 1e-5f) << c.step;
    }

    // A vertical step counts too, measured at the tap's column: the cell three
    // to the right sees it through its first tap.
    std::vector<cl_float4> dye(N * N, f4(0, 0, 0, 0));
    dye[cellIndex(100, 100)] = f4(1, 1, 1, 0);
    dye[cellIndex(100, 99)] = f4(0, 0, 0, 0.5f);
    const std::vector<cl_float4> out = horizontal(dye, 0.0f);
    EXPECT_NEAR(out[cellIndex(103, 100)].s[0], WEIGHTS[1] / WEIGHT_TOTAL, 1e-5f);
}

// At the left edge every tap left of the grid reads column 0 again.
TEST_F(BloomTest, BorderTapsRepeatTheEdgeCell) {
    const std::vector<cl_float4> out = horizontal(glowingEdgeAt(0, 100, f4(1, 1, 1, 0)), 0.0f);
    float repeated = 0.0f;
    for (float w : WEIGHTS) repeated += w;
    EXPECT_NEAR(out[cellIndex(0, 100)].s[0], repeated / WEIGHT_TOTAL, 1e-5f);
    EXPECT_NEAR(out[cellIndex(3, 100)].s[0], (repeated - WEIGHTS[0]) / WEIGHT_TOTAL, 1e-5f);
}

// The program's sections with an old text of the bloom in place of its own.
std::string oldBloomProgram(const char* path = ZARNET_REFERENCE_BLOOM) {
    std::string text;
    for (int k = 0; k < PROGRAM_SECTION_COUNT; ++k) {
        if (k != 6) {
            text.append(PROGRAM_SECTIONS[k], PROGRAM_SECTION_LENGTHS[k]);
            continue;
        }
        std::ifstream file(path, std::ios::binary);
        std::ostringstream old;
        old << file.rdbuf();
        EXPECT_FALSE(old.str().empty()) << "cannot read " << path;
        text += old.str();
    }
    return text;
}

// Dye with colour around the thresholds and density steps across both
// gates' bands, at every cell, so that every tap of every cell counts.
std::vector<cl_float4> speckledDye() {
    std::mt19937 random(29);
    std::uniform_real_distribution<float> colour(0.0f, 1.2f), density(0.0f, 1.5f);
    std::vector<cl_float4> dye(N * N);
    for (cl_float4& c : dye) {
        const float r = colour(random), g = colour(random), b = colour(random), w = density(random);
        c = f4(r, g, b, w);
    }
    return dye;
}

// The gates a row of a work-group shares give each cell the sums it had
// when each tap worked them out, whatever the group's shape; groups wider
// or taller than the table take the old way. Relaxed maths may order a
// cell's eleven additions otherwise in another text (measured: 2 units in
// the last place), so the sums are held within 4, where a wrong gate, tap
// or table column moves them by far more.
TEST_F(BloomTest, SharedGatesLeaveTheSumsAsTheyWere) {
    const cl_mem dye = buffer(speckledDye());
    const cl_kernel old = referenceKernel(oldBloomProgram(), "bloom_extract_h_blur");
    ASSERT_NE(old, nullptr);
    for (const float threshold : {0.0f, 0.6f}) {
        cl_mem want = buffer<cl_float4>(N * N, f4(-9, -9, -9, -9));
        run(old, N, N, BloomExtractArgs{want, dye, threshold});
        const std::vector<cl_float4> expected = read<cl_float4>(want, N * N);
        const struct {
            std::size_t lx, ly;
        } shapes[] = {{8, 8}, {16, 16}, {4, 16}, {16, 2}, {32, 2}, {2, 32}};
        for (const auto& shape : shapes) {
            SCOPED_TRACE(std::to_string(shape.lx) + " x " + std::to_string(shape.ly) + ", threshold " +
                         std::to_string(threshold));
            cl_mem got = buffer<cl_float4>(N * N, f4(-9, -9, -9, -9));
            runGroups(kernel("bloom_extract_h_blur"), N, N, shape.lx, shape.ly, BloomExtractArgs{got, dye, threshold});
            const std::vector<cl_float4> actual = read<cl_float4>(got, N * N);
            std::size_t off = 0;
            float worst = 0;
            for (std::size_t i = 0; i < actual.size(); ++i)
                for (int c = 0; c < 4; ++c) {
                    const float most = 4 * FLT_EPSILON * std::fabs(expected[i].s[c]);
                    const float miss = std::fabs(actual[i].s[c] - expected[i].s[c]);
                    off += miss > most;
                    worst = std::max(worst, miss / std::max(std::fabs(expected[i].s[c]), FLT_MIN));
                }
            EXPECT_EQ(off, 0u) << "channels further off than 4 units in the last place; most, relative: " << worst;
        }
    }
}

// Both passes take four cells to a work-item, their channels side by side
// in one vector; each cell keeps its products and their order, so both
// passes give the text before it (a cell to a work-item) byte for byte,
// dispatched as the host does (a quarter of the grid's width) or with an
// item for every cell, the surplus ones writing nothing.
TEST_F(BloomTest, FourCellsToAWorkItemLeaveBothPassesAsTheyWere) {
    const cl_mem dye = buffer(speckledDye());
    const std::string perCell = oldBloomProgram(ZARNET_REFERENCE_BLOOM_PER_CELL);
    const cl_kernel oldExtract = referenceKernel(perCell, "bloom_extract_h_blur");
    const cl_kernel oldBlur = referenceKernel(perCell, "bloom_v_blur");
    ASSERT_NE(oldExtract, nullptr);
    ASSERT_NE(oldBlur, nullptr);
    const auto bytesOf = [](const std::vector<cl_float4>& v) {
        return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(cl_float4));
    };
    for (const float threshold : {0.0f, 0.6f}) {
        cl_mem tmp = buffer<cl_float4>(N * N), want = buffer<cl_float4>(N * N, f4(-9, -9, -9, -9));
        run(oldExtract, N, N, BloomExtractArgs{tmp, dye, threshold});
        run(oldBlur, N, N, BloomBlurArgs{want, tmp});
        const std::vector<cl_float4> horizontalBefore = read<cl_float4>(tmp, N * N);
        const std::vector<cl_float4> before = read<cl_float4>(want, N * N);
        for (const std::size_t columns : {std::size_t(N / 4), std::size_t(N)}) {
            SCOPED_TRACE(std::to_string(columns) + " columns, threshold " + std::to_string(threshold));
            cl_mem mid = buffer<cl_float4>(N * N, f4(-9, -9, -9, -9));
            cl_mem got = buffer<cl_float4>(N * N, f4(-9, -9, -9, -9));
            run(kernel("bloom_extract_h_blur"), columns, N, BloomExtractArgs{mid, dye, threshold});
            run(kernel("bloom_v_blur"), columns, N, BloomBlurArgs{got, mid});
            EXPECT_TRUE(bytesOf(read<cl_float4>(mid, N * N)) == bytesOf(horizontalBefore)) << "horizontal pass";
            EXPECT_TRUE(bytesOf(read<cl_float4>(got, N * N)) == bytesOf(before)) << "vertical pass";
        }
    }
}

}  // namespace
}  // namespace zarnet::test
