#pragma once
// Cell indexing and vector literals shared by the kernel tests.

#include <CL/cl.h>

#include <cstddef>

#include "tests/support/cl_fixture.h"

namespace zarnet::test {

inline std::size_t cellIndex(int x, int y, int edge = N) {
    return static_cast<std::size_t>(y) * edge + x;
}

inline cl_float2 f2(float x, float y) { return cl_float2{{x, y}}; }
inline cl_float4 f4(float r, float g, float b, float w) { return cl_float4{{r, g, b, w}}; }

}  // namespace zarnet::test
