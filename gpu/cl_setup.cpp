/*
 * Picks an OpenCL device from the first platform listed and formats the build options that pass
 * GRID_N to the kernels. A failed query comes back as the call's name and status, which leaves the
 * reporting to the caller.
 */
#include "gpu/cl_setup.h"

#include <cstdio>

#include "gpu/cl_api.h"
#include "gpu/cl_status.h"
#include "gpu/grid_edges.h"

namespace zarnet {

ClDeviceChoice chooseClDevice() {
    const ClApi& cl = clApi();
    ClDeviceChoice choice;
    cl_platform_id platform = nullptr;
    cl_uint platformCount = 0;
    const cl_int listed = cl.clGetPlatformIDs(1, &platform, &platformCount);
    if (listed == PLATFORM_NOT_FOUND_KHR || (listed == CL_SUCCESS && (platformCount == 0 || !platform)))
        return choice;
    if (listed != CL_SUCCESS) return {nullptr, "clGetPlatformIDs", listed};
    for (const cl_device_type type : {cl_device_type(CL_DEVICE_TYPE_GPU), cl_device_type(CL_DEVICE_TYPE_ALL)}) {
        cl_device_id device = nullptr;
        cl_uint deviceCount = 0;
        const cl_int found = cl.clGetDeviceIDs(platform, type, 1, &device, &deviceCount);
        if (found == CL_SUCCESS && deviceCount > 0 && device) return {device, nullptr, CL_SUCCESS};
        // Only CL_DEVICE_NOT_FOUND, or success with no device, moves on from GPU to any type;
        // another failure ends the search at once.
        if (found != CL_SUCCESS && found != CL_DEVICE_NOT_FOUND) return {nullptr, "clGetDeviceIDs", found};
    }
    return choice;
}

std::array<char, 128> programBuildOptions() {
    std::array<char, 128> options{};
    std::snprintf(options.data(), options.size(), "-cl-fast-relaxed-math -D N_GRID=%d", GRID_N);
    return options;
}

}  // namespace zarnet
