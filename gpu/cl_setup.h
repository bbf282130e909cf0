#pragma once
// The device choice and program build options the solver context uses,
// shared with tools that build the same program on the same device.

#include <CL/cl.h>

#include <array>

namespace zarnet {

// The device taken, or why there is none.
struct ClDeviceChoice {
    cl_device_id device = nullptr;
    // A query that failed for another reason than finding nothing (out of
    // memory, say): the machine may have a device, so this is a set-up
    // failure, not "no device". Null when no query failed.
    const char* failedCall = nullptr;
    cl_int status = CL_SUCCESS;
};

// The first platform's first GPU, else its first device of any type. Only
// CL_PLATFORM_NOT_FOUND_KHR, CL_DEVICE_NOT_FOUND or a count of 0 mean none.
// The OpenCL table must be loaded.
ClDeviceChoice chooseClDevice();

// "-cl-fast-relaxed-math -D N_GRID=384".
std::array<char, 128> programBuildOptions();

}  // namespace zarnet
