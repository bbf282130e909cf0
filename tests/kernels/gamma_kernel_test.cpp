// The shading's gamma encoding (gammaEncode8 in 9_render.cl) on the device,
// built with the product's options, against 1.055 c^0.416667 - 0.055 in
// double on the host, floored at 0 after c is clamped into [0, 1], over a
// dense sweep of the floats in [0, 1] and the values where its range
// reductions switch.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kernels/program_sections.h"
#include "tests/support/cl_fixture.h"

namespace zarnet::test {
namespace {

// Runs the program's gammaEncode8 over eight values at a time.
constexpr const char* PROBE = R"(
__kernel void gamma_probe(__global const float* in, __global float* out) {
    size_t i = get_global_id(0);
    vstore8(gammaEncode8(vload8(i, in)), i, out);
}
)";

float fromBits(uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The encoding in double, with the float exponent the kernel uses.
double encoded(float c) {
    const double x = std::clamp(double(c), 0.0, 1.0);
    return std::max(1.055 * std::pow(x, double(0.416667f)) - 0.055, 0.0);
}

class GammaEncodeTest : public ClFixture {
protected:
    std::vector<float> onDevice(std::vector<float> in) {
        in.resize((in.size() + 7) / 8 * 8, 0.0f);
        std::string text;
        for (int k = 0; k < PROGRAM_SECTION_COUNT; ++k) text.append(PROGRAM_SECTIONS[k], PROGRAM_SECTION_LENGTHS[k]);
        const cl_kernel k = referenceKernel(text + PROBE, "gamma_probe");
        if (!k) return {};
        cl_mem src = buffer(in);
        cl_mem dst = buffer<float>(in.size(), -1.0f);
        const ClApi& cl = clApi();
        EXPECT_EQ(cl.clSetKernelArg(k, 0, sizeof src, &src), CL_SUCCESS);
        EXPECT_EQ(cl.clSetKernelArg(k, 1, sizeof dst, &dst), CL_SUCCESS);
        const std::size_t global = in.size() / 8;
        EXPECT_EQ(cl.clEnqueueNDRangeKernel(device().queue, k, 1, nullptr, &global, nullptr, 0, nullptr, nullptr),
                  CL_SUCCESS);
        finish();
        return read<float>(dst, in.size());
    }
};

// Every 61st float from 0 to 1 (all binades, denormals included, 17 million
// values), and around each binade's powers of two and sqrt(1/2), where the
// logarithm's reduction switches. The bound is absolute, on an output in
// [0, 1]: 1.5e-7 is about one unit in the last place at 1 (the library's
// exp2(log2) form measured 1.4e-7 here, the polynomial form 8.8e-8); a
// coefficient a digit off or a reduction a binade off misses it by orders.
TEST_F(GammaEncodeTest, WithinAUnitInTheLastPlaceOfThePowerOverZeroToOne) {
    std::vector<float> in;
    for (uint32_t b = 0; b <= bitsOf(1.0f); b += 61) in.push_back(fromBits(b));
    for (uint32_t e = 0; e < 127; ++e)
        for (const uint32_t base : {e << 23, (e << 23) | 0x3504f3u})
            for (int32_t d = -3; d <= 3; ++d) in.push_back(fromBits(uint32_t(std::max(int64_t(base) + d, int64_t(0)))));
    in.push_back(1.0f);
    const std::vector<float> got = onDevice(in);
    ASSERT_GE(got.size(), in.size());
    double most = 0;
    float worst = 0;
    std::size_t notNumbers = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double err = std::fabs(double(got[i]) - encoded(in[i]));
        notNumbers += std::isnan(err);
        if (err > most) most = err, worst = in[i];
    }
    EXPECT_EQ(notNumbers, 0u);
    EXPECT_LE(most, 1.5e-7) << "at c = " << worst;
}

// Where the output leaves 0, where sRGB's linear segment would end, half-way
// roundings of the exponent (c^0.416667 = 2^-1/2, 2^-3/2, ...), the ends of
// the range, and values clamped into it, each a few floats either side.
TEST_F(GammaEncodeTest, AtItsEdgesAndOutsideZeroToOne) {
    struct Case {
        float c;
        const char* what;
    };
    const Case cases[] = {
        {0.0f, "zero"},
        {FLT_TRUE_MIN, "smallest denormal"},
        {FLT_MIN, "smallest normal"},
        {std::pow(0.055f / 1.055f, 2.4f), "where the encoding leaves 0"},
        {0.0031308f, "sRGB's linear segment's end"},
        {std::pow(0.5f, 0.5f / 0.416667f), "2^y at y = -1/2"},
        {std::pow(0.5f, 1.5f / 0.416667f), "2^y at y = -3/2"},
        {std::pow(0.5f, 2.5f / 0.416667f), "2^y at y = -5/2"},
        {0.5f, "a half"},
        {1.0f, "one"},
    };
    std::vector<float> in;
    for (const Case& c : cases)
        for (int32_t d = -8; d <= 8; ++d)
            in.push_back(fromBits(uint32_t(std::max(int64_t(bitsOf(c.c)) + d, int64_t(0)))));
    const float outside[] = {-0.0f, -FLT_TRUE_MIN, -0.5f, -1e30f, 1.0000001f, 1.5f, 1e30f, INFINITY};
    in.insert(in.end(), std::begin(outside), std::end(outside));
    const std::vector<float> got = onDevice(in);
    ASSERT_GE(got.size(), in.size());
    const float atOne = got[std::size(cases) * 17 - 9];
    for (std::size_t i = 0; i < in.size(); ++i) {
        const Case& c = cases[std::min(i / 17, std::size(cases) - 1)];
        SCOPED_TRACE(i < std::size(cases) * 17 ? c.what : "outside [0, 1]");
        EXPECT_NEAR(got[i], encoded(in[i]), 1.5e-7) << "c = " << in[i];
        if (in[i] <= 0.0f) {
            EXPECT_EQ(got[i], 0.0f) << "c = " << in[i];
        }
        if (in[i] >= 1.0f) {
            EXPECT_EQ(got[i], atOne) << "c = " << in[i];
        }
    }
}

}  // namespace
}  // namespace zarnet::test
