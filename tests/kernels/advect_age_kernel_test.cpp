// The age field on the device: advection plus elapsed time, the 3 x 3 blur
// and the reset at the sources.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/kernels/grid_cells.h"
#include "tests/support/cl_fixture.h"

namespace zarnet::test {
namespace {

// Runs three age kernels on an N x N grid and checks chosen cells against values worked out by
// hand. The advection and blur helpers upload the input, run one kernel into a separate output
// buffer and read the whole grid back. The reset works in place instead, so its parameterised test
// fills one buffer, runs the kernel on it and reads that same buffer. Kernel arguments travel as
// structs whose fields must stay in the order used here.
constexpr float TOL = 1e-4f;


class AgeTest : public ClFixture {
protected:
    // The output starts at -99, a value no case expects, so a checked cell that the kernel fails
    // to write shows up as a mismatch. One velocity v fills the whole grid.
    std::vector<float> advectAge(const std::vector<float>& age, cl_float2 v, float simDt, float wallDt) {
        cl_mem in = buffer(age);
        cl_mem vel = buffer<cl_float2>(N * N, v);
        cl_mem out = buffer<float>(N * N, -99.0f);
        run(kernel("zarnet_advect_age"), N, N, AdvectAgeArgs{out, in, vel, simDt, wallDt});
        return read<float>(out, N * N);
    }
    std::vector<float> blurAge(const std::vector<float>& age) {
        cl_mem in = buffer(age);
        cl_mem out = buffer<float>(N * N, -99.0f);
        run(kernel("zarnet_blur_age"), N, N, BlurAgeArgs{out, in});
        return read<float>(out, N * N);
    }
};

// Age = x before; the back-trace samples with the base-clamped form.
TEST_F(AgeTest, AdvectsWithTheStepAndAddsWallTime) {
    struct Case {
        float vx, simDt, wallDt;
        int x;
        float expect;
    };
    // Expected age is the sampled x - vx * simDt plus wallDt: 50 - 3 * 0.5 + 0.1 = 48.6. At -0.5
    // the base cell clamps to 0 but the fraction stays 0.5, giving 0.5 * 0 + 0.5 * 1 + 0.1 = 0.6;
    // clamping each tap separately would give 0.1.
    const Case cases[] = {
        {0.0f, 1.0f, 0.5f, 50, 50.5f},
        {3.0f, 0.5f, 0.1f, 50, 48.6f},
        {1.0f, 0.5f, 0.1f, 0, 0.6f},      // trace at -0.5 blends cells 0 and 1
        {-4.0f, 1.0f, 0.0f, N - 2, N - 1.0f},  // beyond the right edge: edge cell
    };
    std::vector<float> age(N * N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) age[cellIndex(x, y)] = float(x);
    for (const Case& c : cases) {
        std::vector<float> out = advectAge(age, cl_float2{{c.vx, 0.0f}}, c.simDt, c.wallDt);
        EXPECT_NEAR(out[cellIndex(c.x, 20)], c.expect, 1e-3f) << "vx " << c.vx << " x " << c.x;
    }
}

TEST_F(AgeTest, BlurIsBinomialWithReplicatedBorder) {
    std::vector<float> age(N * N, 0.0f);
    // A spike of 16 makes the expected values the integer kernel weights 4, 2 and 1 out of 16.
    age[cellIndex(10, 20)] = 16.0f;
    age[cellIndex(0, 0)] = 16.0f;
    std::vector<float> out = blurAge(age);
    struct Case {
        int x, y;
        float expect;
    };
    // Along one axis the weights are 1, 2, 1 over 4. At the corner the clamped tap adds to the
    // centre, so 3/4 * 3/4 * 16 = 9, and its neighbour gets 1/4 * 3/4 * 16 = 3.
    const Case cases[] = {
        {10, 20, 4.0f}, {9, 20, 2.0f}, {10, 21, 2.0f}, {11, 19, 1.0f}, {12, 20, 0.0f},
        // The corner spike counts again for every tap that the border clamps.
        {0, 0, 9.0f}, {1, 0, 3.0f}, {0, 1, 3.0f}, {1, 1, 1.0f}, {2, 0, 0.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(out[cellIndex(c.x, c.y)], c.expect, TOL) << c.x << "," << c.y;
    // Replicating the border keeps the sum here: the corner spike spreads as 9 + 3 + 3 + 1 = 16,
    // and the inner one adds another 16.
    float total = 0.0f;
    for (float v : out) total += v;
    EXPECT_NEAR(total, 32.0f, 1e-3f);
}

// One reset scenario: source positions are fractions of the grid, while x and y name the cell to
// check.
struct ResetCase {
    const char* name;
    float srcX, srcY, emitRadius;
    int32_t enablePoint2;
    float srcX2, srcY2;
    int32_t hasEdgeMap;
    float edgeStrength;  // edgeMap.x at cell (300, 300)
    int x, y;
    bool reset;
};
// GoogleTest finds this overload by argument type and prints the case name instead of raw bytes.
void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

class AgeResetTest : public AgeTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(AgeResetTest, ZeroesAgeOnlyAtSources) {
    const ResetCase& c = GetParam();
    cl_mem age = buffer<float>(N * N, 5.0f);
    std::vector<cl_float4> edge(N * N, cl_float4{{0, 0, 0, 0}});
    // The second component stays at 1 even in the threshold case, which expects no reset, so only
    // the first may trigger one.
    edge[cellIndex(300, 300)] = cl_float4{{c.edgeStrength, 1.0f, 0.0f, 0.0f}};
    cl_mem edgeMap = buffer(edge);
    run(kernel("zarnet_reset_age_at_source"), N, N,
        ResetAgeArgs{age, c.srcX, c.srcY, c.emitRadius, c.enablePoint2, c.srcX2, c.srcY2, edgeMap, c.hasEdgeMap});
    std::vector<float> out = read<float>(age, N * N);
    // Exact comparison works because a cell is either set to zero or left untouched at 5.
    EXPECT_EQ(out[cellIndex(c.x, c.y)], c.reset ? 0.0f : 5.0f);
    // Ages start at 5, so a zero can only come from the reset. This also guards the cases
    // expecting no reset, which would otherwise pass if the kernel did nothing.
    int zeros = 0;
    for (float v : out) zeros += v == 0.0f;
    EXPECT_GT(zeros, 0) << "some cell lies inside source disc 1";
}

// Source 1 at grid-normalised (0.5, 0.5) = cell (192, 192); emitRadius 0.1
// gives r = 2.048 cells (r2 = 4.19); a tiny radius gives the floor r = 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, AgeResetTest,
    ::testing::Values(
        ResetCase{"InsideDisc", 0.5f, 0.5f, 0.1f, 0, 0, 0, 0, 0.0f, 194, 192, true},
        ResetCase{"OutsideDisc", 0.5f, 0.5f, 0.1f, 0, 0, 0, 0, 0.0f, 195, 192, false},
        ResetCase{"RadiusFloorCentre", 0.5f, 0.5f, 0.001f, 0, 0, 0, 0, 0.0f, 192, 192, true},
        ResetCase{"RadiusFloorNeighbour", 0.5f, 0.5f, 0.001f, 0, 0, 0, 0, 0.0f, 193, 192, false},
        // Unrounded centre at 192.5: both cells lie 0.5 from it.
        ResetCase{"UnroundedCentreRight", 192.5f / N, 0.5f, 0.001f, 0, 0, 0, 0, 0.0f, 193, 192, true},
        ResetCase{"UnroundedCentreLeft", 192.5f / N, 0.5f, 0.001f, 0, 0, 0, 0, 0.0f, 192, 192, true},
        ResetCase{"Point2Enabled", 0.5f, 0.5f, 0.1f, 1, 0.25f, 0.75f, 0, 0.0f, 96, 288, true},
        ResetCase{"Point2Disabled", 0.5f, 0.5f, 0.1f, 0, 0.25f, 0.75f, 0, 0.0f, 96, 288, false},
        ResetCase{"EdgeMap", 0.5f, 0.5f, 0.1f, 0, 0, 0, 1, 0.02f, 300, 300, true},
        ResetCase{"EdgeMapAtThreshold", 0.5f, 0.5f, 0.1f, 0, 0, 0, 1, 0.01f, 300, 300, false},
        ResetCase{"EdgeMapUnused", 0.5f, 0.5f, 0.1f, 0, 0, 0, 0, 1.0f, 300, 300, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarnet::test
