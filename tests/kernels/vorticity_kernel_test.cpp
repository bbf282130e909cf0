// zarnet_curl and zarnet_vorticity on the device.

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/kernels/grid_cells.h"
#include "tests/support/cl_fixture.h"

namespace zarnet::test {
namespace {


// Checks the curl kernel against a velocity field whose curl is known in closed form, then feeds
// hand-made velocity, curl and dye straight to the confinement kernel to check its force and its
// velocity bound. The two kernels are not chained here, so an error in one cannot hide or cause a
// failure in the other. Each call to the confinement helper uploads its fields to buffers, runs
// one dispatch that updates velocity in place, and reads that same buffer back.
class VorticityTest : public ClFixture {
protected:
    std::vector<cl_float2> confine(const std::vector<cl_float2>& vel, const std::vector<float>& curl,
                                   const std::vector<cl_float4>& dye, float strength, float dt) {
        cl_mem v = buffer(vel);
        run(kernel("zarnet_vorticity"), N, N, VorticityArgs{v, buffer(curl), buffer(dye), strength, dt});
        return read<cl_float2>(v, N * N);
    }
};

// vel = (-(y - y0), x - x0): 4 inside, 3 along an edge, 2 in a corner.
TEST_F(VorticityTest, CurlOfRigidRotation) {
    std::vector<cl_float2> vel(N * N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) vel[cellIndex(x, y)] = f2(-(y - 192.0f), x - 192.0f);
    // The expected curl lies between 2 and 4, so a cell the kernel leaves unwritten still holds
    // -99 and fails.
    cl_mem curl = buffer<float>(N * N, -99.0f);
    run(kernel("zarnet_curl"), N, N, CurlArgs{curl, buffer(vel)});
    std::vector<float> got = read<float>(curl, N * N);
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            // Each axis contributes 2 inside, an unhalved difference across two cells, and 1 on an
            // edge, where the difference spans a single cell. A corner is short on both axes: 4 -
            // 2 = 2.
            const int edges = (x == 0 || x == N - 1) + (y == 0 || y == N - 1);
            ASSERT_NEAR(got[cellIndex(x, y)], 4.0f - edges, 1e-4f) << x << "," << y;
        }
    }
}

// curl = coordinate along one axis, so |curl| has a unit gradient there and
// the normalised direction is 1 / 1.0001. The probe cell (50, 10) or (10, 50)
// has curl 10; F = direction * vs * curl * 2 * 4, with F.y negated. The
// strength is the curve's value wherever the dye has colour, however bright,
// and 0 where its colour channels sum to 0.
struct StrengthCase {
    const char* name;
    bool curlAlongY;
    float strength;
    cl_float4 dye;
    float effective;  // strength after the curve and the dye's gate
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the struct's raw bytes.
void PrintTo(const StrengthCase& c, std::ostream* os) { *os << c.name; }

class VorticityStrengthTest : public VorticityTest, public ::testing::WithParamInterface<StrengthCase> {};

TEST_P(VorticityStrengthTest, AppliesCurveWhereTheDyeHasColour) {
    const StrengthCase& c = GetParam();
    std::vector<float> curl(N * N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) curl[cellIndex(x, y)] = c.curlAlongY ? float(y) : float(x);
    const float dt = 0.1f;
    std::vector<cl_float2> out =
        confine(std::vector<cl_float2>(N * N, f2(0, 0)), curl, std::vector<cl_float4>(N * N, c.dye), c.strength, dt);
    const float push = c.effective * 10.0f * 8.0f * dt / 1.0001f;
    const cl_float2 v = c.curlAlongY ? out[cellIndex(50, 10)] : out[cellIndex(10, 50)];
    EXPECT_NEAR(v.s[0], c.curlAlongY ? push : 0.0f, 1e-4f * push);
    EXPECT_NEAR(v.s[1], c.curlAlongY ? 0.0f : -push, 1e-4f * push);
}

const cl_float4 CLEAR = f4(0, 0, 0, 0);
const cl_float4 FAINT = f4(0.0f, 0.001f, 0.0f, 0.0f);

INSTANTIATE_TEST_SUITE_P(
    Cases, VorticityStrengthTest,
    ::testing::Values(StrengthCase{"Linear", true, 10.0f, FAINT, 10.0f},
                      StrengthCase{"AtKnee", true, 20.0f, FAINT, 20.0f},
                      StrengthCase{"Log50", true, 50.0f, FAINT, 20.0f + 10.0f * std::log(4.0f)},
                      StrengthCase{"Log120", true, 120.0f, FAINT, 20.0f + 10.0f * std::log(11.0f)},
                      StrengthCase{"AlongXNegatesY", false, 10.0f, FAINT, 10.0f},
                      StrengthCase{"BrightGetsNoBoost", true, 10.0f, f4(0.5f, 0.3f, 0.2f, 0.0f), 10.0f},
                      StrengthCase{"VeryBrightGetsNoBoost", true, 50.0f, f4(3.0f, 3.0f, 3.0f, 4.0f),
                                   20.0f + 10.0f * std::log(4.0f)},
                      StrengthCase{"ClearGetsNone", true, 10.0f, CLEAR, 0.0f},
                      StrengthCase{"DensityWithoutColourGetsNone", true, 50.0f, f4(0, 0, 0, 5.0f), 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// The gate reads the cell's own dye: one clear cell among bright ones gets
// no force, its bright neighbours get theirs.
TEST_F(VorticityTest, ClearCellAmongBrightOnesGetsNoForce) {
    std::vector<float> curl(N * N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) curl[cellIndex(x, y)] = float(y);
    std::vector<cl_float4> dye(N * N, f4(0.4f, 0.4f, 0.4f, 1.0f));
    dye[cellIndex(50, 10)] = CLEAR;
    const std::vector<cl_float2> out = confine(std::vector<cl_float2>(N * N, f2(2.0f, -3.0f)), curl, dye, 10.0f, 0.1f);
    EXPECT_EQ(out[cellIndex(50, 10)].s[0], 2.0f);
    EXPECT_EQ(out[cellIndex(50, 10)].s[1], -3.0f);
    // Beside it, curl 10 or 11: 10 * curl * 8 * 0.1 / 1.0001 added to x.
    EXPECT_NEAR(out[cellIndex(51, 10)].s[0], 2.0f + 80.0f / 1.0001f, 1e-3f);
    EXPECT_NEAR(out[cellIndex(50, 11)].s[0], 2.0f + 88.0f / 1.0001f, 1e-3f);
}

TEST_F(VorticityTest, BoundsVelocityEvenWithoutForce) {
    std::vector<cl_float2> vel(N * N, f2(4999.0f, -100.0f));
    vel[cellIndex(3, 4)] = f2(6000.0f, -7000.0f);
    // Uniform curl: no direction, so no force even at full strength.
    std::vector<cl_float2> out = confine(vel, std::vector<float>(N * N, 3.0f),
                                         std::vector<cl_float4>(N * N, f4(1, 1, 1, 1)), 50.0f, 1.0f);
    EXPECT_EQ(out[cellIndex(3, 4)].s[0], 5000.0f);
    EXPECT_EQ(out[cellIndex(3, 4)].s[1], -5000.0f);
    EXPECT_EQ(out[cellIndex(100, 100)].s[0], 4999.0f);
    EXPECT_EQ(out[cellIndex(100, 100)].s[1], -100.0f);

    // Zero strength must not skip the bound. The input still holds 6000 and -7000, since the first
    // call changed only its uploaded copy.
    out = confine(vel, std::vector<float>(N * N, 0.0f), std::vector<cl_float4>(N * N, CLEAR), 0.0f, 1.0f);
    EXPECT_EQ(out[cellIndex(3, 4)].s[0], 5000.0f);
    EXPECT_EQ(out[cellIndex(3, 4)].s[1], -5000.0f);
}

}  // namespace
}  // namespace zarnet::test
