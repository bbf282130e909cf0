/*
 * Picks an OpenCL device through the loaded entry points and formats the build options that pass
 * the grid size to the kernels.
 */
#include "gpu/cl_setup.h"

#include <cstdio>

#include "gpu/cl_api.h"
#include "gpu/grid_edges.h"

namespace zarnet {

cl_device_id chooseClDevice() {
    const ClApi& cl = clApi();
    cl_platform_id platform = nullptr;
    cl_uint platformCount = 0;
    // Only one platform is asked for, so a GPU on a second platform is not considered, even when
    // the first has none.
    if (cl.clGetPlatformIDs(1, &platform, &platformCount) != CL_SUCCESS || platformCount == 0) {
        return nullptr;
    }
    cl_device_id device = nullptr;
    if (cl.clGetDeviceIDs(platform, CL_DEVICE_TYPE_GPU, 1, &device, nullptr) == CL_SUCCESS && device) {
        return device;
    }
    device = nullptr;
    if (cl.clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device, nullptr) == CL_SUCCESS) return device;
    return nullptr;
}

std::array<char, 128> programBuildOptions() {
    std::array<char, 128> options{};
    std::snprintf(options.data(), options.size(), "-cl-fast-relaxed-math -D N_GRID=%d", GRID_N);
    return options;
}

}  // namespace zarnet
