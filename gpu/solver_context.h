#pragma once
// The process-wide record that owns every GPU object: context, queue,
// program, the 17 kernels and the 19 device buffers. The fine dye pair is
// sized for the quality in use, so a context holds what its frames need.

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "gpu/sim_history.h"

namespace zarnet {

// Simulation grid edge; the program is always built with N_GRID at this value.
inline constexpr int32_t GRID_N = 384;
// Largest fine dye edge (quality Extreme).
inline constexpr int32_t MAX_DYE_N = 4608;
// The fine dye edge initialize allocates for: quality Standard's, the smallest.
inline constexpr int32_t FIRST_FINE_EDGE = 2 * GRID_N;
// Grid buffers hold 512 x 512 elements whatever gridN is.
inline constexpr std::size_t GRID_BUFFER_ELEMENTS = 512 * 512;

// Program text as consecutive sections with explicit lengths (no terminators).
struct ClProgramSource {
    const char* const* sections = nullptr;
    const std::size_t* lengths = nullptr;
    int count = 0;
};

// The kernel program the effect carries.
ClProgramSource productProgram();

// Why the last set-up left a context not ready. Without a runtime library, a
// platform or a device the effect renders transparent frames: projects opened
// on machines without a GPU rely on that. A device that is there and fails
// to set up makes every frame an error instead, for nothing the device could
// render may pass as a finished frame.
enum class SetupFault { none, noDevice, failed };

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
    cl_kernel zarnet_turbulence_lattice = nullptr;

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
    // The turbulence's lattice hashes, kept from step to step, each buffer
    // saying where its windows stand. A hash depends on its lattice point
    // alone, so they are no part of the simulation's state: clearing leaves
    // them, and a frame is the same whatever they held before.
    cl_mem turbLattice = nullptr;
    cl_mem turbLatticeOut = nullptr;

    int32_t gridN = 0;
    int32_t dyeN = 0;
    // dyeHi and dyeHiOut hold fineEdge x fineEdge float4 each; 0 while they
    // are absent (their last allocation failed).
    int32_t fineEdge = 0;
    // The smallest fine edge the device had no room for, 0 for none: a larger
    // quality is not tried again, so frames after a fallback keep their state.
    int32_t refusedFineEdge = 0;
    // How the last set-up ended; a failure stays recorded until the next set-up.
    SetupFault setupFault = SetupFault::none;
    // For a failed set-up: the call that failed, with the kernel or buffer it
    // was making ("clCreateKernel zarnet_curl"), and its status (never CL_SUCCESS).
    std::string setupStep;
    cl_int setupStatus = CL_SUCCESS;
    // The compiler's messages when the program failed to build; else empty.
    std::string buildLog;
    // What the evolving buffers and the maps hold, and host copies of earlier
    // states; release drops it with everything else.
    SimHistory history;

    // Builds everything from the product program and the OpenCL library.
    bool initialize();
    // The same from another program text or runtime library.
    // All or nothing: on failure every object made is released again and
    // setupFault says whether there was no device or the device failed.
    bool initializeWith(const ClProgramSource& program, const char* library);
    // Zeroes the evolving buffers of a ready context with device-side fills,
    // the fine pair over its whole allocation (the history then holds no live
    // state); CL_SUCCESS or the first failing status.
    cl_int clearBuffers();
    // Makes the fine pair exactly edge x edge. Nothing happens when it already
    // is. Otherwise waits for the queue, releases the pair, then creates the
    // new one and zeroes it at once, so that a runtime which allocates on first
    // use reports a shortage here. The kept device state goes (host copies
    // stay: they carry their own edge) and dyeN is back at gridN. When the
    // wait fails, the pair stays as it was (fineEdge unchanged), the kept
    // device state goes and the wait's status is returned: the failure was
    // the queued work's, not the new pair's. When making or zeroing the new
    // pair fails, the pair is absent (fineEdge 0) and the failing status is
    // returned. CL_INVALID_CONTEXT when not ready, CL_INVALID_VALUE for an
    // edge outside gridN..MAX_DYE_N.
    cl_int holdFineGrid(int32_t edge);
    // Waits for the queue, then releases every object in table order.
    void release();

    // Blocking uploads of host grids (gridN x gridN cells) into the maps;
    // CL_SUCCESS or the write's status (CL_INVALID_CONTEXT when not ready). A
    // grid equal to the one the map holds (by hash) is not written again.
    cl_int uploadEdgeMap(const float* grid);
    cl_int uploadColorMap(const float* grid);
    cl_int uploadColliderMap(const float* grid);
};

// One line naming a failed set-up's call and status: "clBuildProgram failed
// with CL_BUILD_PROGRAM_FAILURE (-11)"; empty unless setupFault is failed.
std::string setupFailureText(const SolverContext& ctx);

// Device memory a context holds in its buffers, by the sizes it asked for.
std::size_t solverBufferBytes(const SolverContext& ctx);

// The one context of the process, created by global set-up.
SolverContext& solverContext();

}  // namespace zarnet
