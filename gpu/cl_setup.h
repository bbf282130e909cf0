#pragma once
// The device choice and program build options the solver context uses,
// shared with tools that build the same program on the same device.

#include <CL/cl.h>

#include <array>

namespace zarnet {

// The first platform's first GPU, else its first device of any type; null
// when there is none. The OpenCL table must be loaded.
cl_device_id chooseClDevice();

// "-cl-fast-relaxed-math -D N_GRID=384".
std::array<char, 128> programBuildOptions();

}  // namespace zarnet
