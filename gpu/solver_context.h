#pragma once
// The process-wide record that owns every GPU object: context, queue,
// program, the 16 kernels and the 17 device buffers.

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "gpu/sim_history.h"

namespace zarnet {

// Simulation grid edge; the program is always built with N_GRID at this value.
inline constexpr int32_t GRID_N = 384;
// Largest fine dye edge (quality Extreme); the fine buffers are sized for it.
inline constexpr int32_t MAX_DYE_N = 4608;
// Grid buffers hold 512 x 512 elements whatever gridN is.
inline constexpr std::size_t GRID_BUFFER_ELEMENTS = 512 * 512;
inline constexpr std::size_t HI_RES_BUFFER_ELEMENTS = std::size_t{MAX_DYE_N} * MAX_DYE_N;

// Program text as consecutive sections with explicit lengths (no terminators).
struct ClProgramSource {
    const char* const* sections = nullptr;
    const std::size_t* lengths = nullptr;
    int count = 0;
};

// The kernel program the effect carries.
ClProgramSource productProgram();

struct SolverContext {
    bool ready = false;
    cl_context context = nullptr;
    cl_command_queue queue = nullptr;
    cl_device_id device = nullptr;
    cl_program program = nullptr;

    // Kernels, in record order.
    cl_kernel zarnet_inject = nullptr;
    cl_kernel zarnet_advect = nullptr;
    cl_kernel zarnet_divergence = nullptr;
    cl_kernel zarnet_pressure = nullptr;
    cl_kernel zarnet_gradient_sub = nullptr;
    cl_kernel zarnet_render = nullptr;
    cl_kernel zarnet_curl = nullptr;
    cl_kernel zarnet_vorticity = nullptr;
    cl_kernel zarnet_turbulence = nullptr;
    cl_kernel zarnet_advect_dye = nullptr;
    cl_kernel zarnet_advect_age = nullptr;
    cl_kernel zarnet_blur_age = nullptr;
    cl_kernel zarnet_reset_age_at_source = nullptr;
    cl_kernel zarnet_inject_hires = nullptr;
    cl_kernel bloom_extract_h_blur = nullptr;
    cl_kernel bloom_v_blur = nullptr;

    // Buffers, in record order. A name ending in Out is the ping-pong twin
    // of the one without; the step swaps the handles.
    cl_mem vel = nullptr;
    cl_mem velOut = nullptr;
    cl_mem dye = nullptr;
    cl_mem dyeOut = nullptr;
    cl_mem dyeHi = nullptr;
    cl_mem dyeHiOut = nullptr;
    cl_mem age = nullptr;
    cl_mem ageOut = nullptr;
    cl_mem pres = nullptr;
    cl_mem div = nullptr;
    cl_mem curl = nullptr;
    cl_mem edgeMap = nullptr;
    cl_mem colorMap = nullptr;
    cl_mem collider = nullptr;
    cl_mem bloomTmp = nullptr;
    cl_mem bloomBuf = nullptr;
    cl_mem emit_buf = nullptr;

    int32_t gridN = 0;
    int32_t dyeN = 0;
    // The compiler's messages when the program failed to build; else empty.
    std::string buildLog;
    // What the evolving buffers and the maps hold, and host copies of earlier
    // states; release drops it with everything else.
    SimHistory history;

    // Builds everything from the product program and the OpenCL library.
    bool initialize();
    // The same from another program text or runtime library.
    // All or nothing: on failure every object made is released again.
    bool initializeWith(const ClProgramSource& program, const char* library);
    // Zeroes the evolving buffers of a ready context with device-side fills
    // (the history then holds no live state); CL_SUCCESS or the first failing
    // status.
    cl_int clearBuffers();
    // Waits for the queue, then releases every object in table order.
    void release();

    // Blocking uploads of host grids (gridN x gridN cells) into the maps;
    // CL_SUCCESS or the write's status (CL_INVALID_CONTEXT when not ready). A
    // grid equal to the one the map holds (by hash) is not written again.
    cl_int uploadEdgeMap(const float* grid);
    cl_int uploadColorMap(const float* grid);
    cl_int uploadColliderMap(const float* grid);
};

// Device memory a ready context holds in its buffers.
std::size_t solverBufferBytes();

// The one context of the process, created by global set-up.
SolverContext& solverContext();

}  // namespace zarnet
