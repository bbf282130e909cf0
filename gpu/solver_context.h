#pragma once
// The record that owns every GPU object of the solver: context, queue,
// program, the 17 kernels and the 19 device buffers, each through its own
// owner (gpu/cl_handle.h), so the record moves but is never copied. The fine
// dye pair is sized for the quality in use, so a context holds what its
// frames need. The tables of its kernels and buffers follow the record. What
// the host keeps about the runs on it sits beside it (gpu/solver.h).

#include <CL/cl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "gpu/cl_handle.h"
#include "gpu/grid_edges.h"
#include "gpu/sim_state_key.h"

namespace zarnet {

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
    SolverContext() = default;
    SolverContext(SolverContext&&) noexcept = default;
    SolverContext& operator=(SolverContext&&) noexcept = default;
    SolverContext(const SolverContext&) = delete;
    SolverContext& operator=(const SolverContext&) = delete;

    bool ready = false;
    ClContext context;
    ClQueue queue;
    cl_device_id device = nullptr;  // not owned: a root device is never released
    ClProgram program;

    // Kernels, in record order.
    ClKernel zarnet_inject;
    ClKernel zarnet_advect;
    ClKernel zarnet_divergence;
    ClKernel zarnet_pressure;
    ClKernel zarnet_gradient_sub;
    ClKernel zarnet_render;
    ClKernel zarnet_curl;
    ClKernel zarnet_vorticity;
    ClKernel zarnet_turbulence;
    ClKernel zarnet_advect_dye;
    ClKernel zarnet_advect_age;
    ClKernel zarnet_blur_age;
    ClKernel zarnet_reset_age_at_source;
    ClKernel zarnet_inject_hires;
    ClKernel bloom_extract_h_blur;
    ClKernel bloom_v_blur;
    ClKernel zarnet_turbulence_lattice;

    // Buffers, in record order. A name ending in Out is the ping-pong twin
    // of the one without; the step swaps the handles.
    ClBuffer vel;
    ClBuffer velOut;
    ClBuffer dye;
    ClBuffer dyeOut;
    ClBuffer dyeHi;
    ClBuffer dyeHiOut;
    ClBuffer age;
    ClBuffer ageOut;
    ClBuffer pres;
    ClBuffer div;
    ClBuffer curl;
    ClBuffer edgeMap;
    ClBuffer colorMap;
    ClBuffer collider;
    ClBuffer bloomTmp;
    ClBuffer bloomBuf;
    ClBuffer emit_buf;
    // The turbulence's lattice hashes, kept from step to step, each buffer
    // saying where its windows stand. A hash depends on its lattice point
    // alone, so they are no part of the simulation's state: clearing leaves
    // them, and a frame is the same whatever they held before.
    ClBuffer turbLattice;
    ClBuffer turbLatticeOut;

    int32_t gridN = 0;
    int32_t dyeN = 0;
    // dyeHi and dyeHiOut hold fineEdge x fineEdge float4 each; 0 while they
    // are absent (their last allocation failed).
    int32_t fineEdge = 0;
    // How the last set-up ended; a failure stays recorded until the next set-up.
    SetupFault setupFault = SetupFault::none;
    // For a failed set-up: the call that failed, with the kernel or buffer it
    // was making ("clCreateKernel zarnet_curl"), and its status (never CL_SUCCESS).
    std::string setupStep;
    cl_int setupStatus = CL_SUCCESS;
    // The compiler's messages when the program failed to build; else empty.
    std::string buildLog;
    // What the maps hold now, by the hash of what was written into them.
    DeviceMaps maps;
    // The evolving buffers hold the state after this step of the run the
    // host's history records; -1: no state worth keeping.
    int32_t liveStep = -1;

    // Builds everything from the product program and the OpenCL library.
    bool initialize();
    // The same from another program text or runtime library.
    // All or nothing: on failure every object made is released again and
    // setupFault says whether there was no device or the device failed.
    bool initializeWith(const ClProgramSource& program, const char* library);
    // Zeroes the evolving buffers (SOLVER_BUFFERS below) of a ready context
    // with device-side fills, the fine pair over its whole allocation (then
    // no live state is held); CL_SUCCESS or the first failing status.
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
    // Waits for the queue, then releases every object in table order and
    // empties the record. Nothing happens when the context is not ready.
    // (A record that goes without it releases what it owns all the same,
    // without the wait.)
    void release();

    // Blocking uploads of host grids (gridN x gridN cells) into the maps;
    // CL_SUCCESS or the write's status (CL_INVALID_CONTEXT when not ready). A
    // grid equal to the one the map holds (by hash) is not written again.
    // builtFrom names what the grid was built from (MapIdentity), 0 for none.
    cl_int uploadEdgeMap(const float* grid, uint64_t builtFrom = 0);
    cl_int uploadColorMap(const float* grid, uint64_t builtFrom = 0);
    cl_int uploadColliderMap(const float* grid, uint64_t builtFrom = 0);
};

// One line naming a failed set-up's call and status: "clBuildProgram failed
// with CL_BUILD_PROGRAM_FAILURE (-11)"; empty unless setupFault is failed.
std::string setupFailureText(const SolverContext& ctx);

// Device memory a context holds in its buffers, by the sizes it asked for.
std::size_t solverBufferBytes(const SolverContext& ctx);


// ---- The context's kernels and buffers as tables: names, record fields,
// sizes, which buffers are zeroed when and which carry the simulation's state
// from step to step. Creation follows table order; clearing, the host copies
// and the tests iterate over these tables.
struct KernelField {
    const char* name;
    ClKernel SolverContext::*field;
};

// Creation order; bloom comes before the fine emission kernel.
inline constexpr std::array<KernelField, 17> SOLVER_KERNELS = {{
    {"zarnet_inject", &SolverContext::zarnet_inject},
    {"zarnet_advect", &SolverContext::zarnet_advect},
    {"zarnet_divergence", &SolverContext::zarnet_divergence},
    {"zarnet_pressure", &SolverContext::zarnet_pressure},
    {"zarnet_gradient_sub", &SolverContext::zarnet_gradient_sub},
    {"zarnet_render", &SolverContext::zarnet_render},
    {"zarnet_curl", &SolverContext::zarnet_curl},
    {"zarnet_vorticity", &SolverContext::zarnet_vorticity},
    {"zarnet_turbulence", &SolverContext::zarnet_turbulence},
    {"zarnet_advect_dye", &SolverContext::zarnet_advect_dye},
    {"zarnet_advect_age", &SolverContext::zarnet_advect_age},
    {"zarnet_blur_age", &SolverContext::zarnet_blur_age},
    {"zarnet_reset_age_at_source", &SolverContext::zarnet_reset_age_at_source},
    {"bloom_extract_h_blur", &SolverContext::bloom_extract_h_blur},
    {"bloom_v_blur", &SolverContext::bloom_v_blur},
    {"zarnet_inject_hires", &SolverContext::zarnet_inject_hires},
    {"zarnet_turbulence_lattice", &SolverContext::zarnet_turbulence_lattice},
}};

// What a buffer carries from one step to the next.
enum class Carried {
    nothing,  // rewritten before it is read, or fixed within a run (maps, lattice)
    state,    // the evolving state: zeroed when a run starts over, kept in host copies
    twin,     // the ping-pong twin of a state buffer: zeroed with it, never copied
};

struct BufferField {
    const char* name;
    ClBuffer SolverContext::*field;
    std::size_t bytes;        // what initialize makes
    std::size_t cellBytes;    // one cell's element (of the fine grid for the fine pair); 0 for the lattice
    bool zeroedAtInitialize;  // the fine dye pair and the scratch buffers are not
    bool fine;                // sized by the context's fineEdge
    Carried carried;
};

// The part of a state or twin buffer that holds cells: gridN x gridN of them,
// or edge x edge for the fine pair.
inline constexpr std::size_t cellPartBytes(const BufferField& b, int32_t gridN, int32_t fineEdge) {
    const std::size_t edge = std::size_t(b.fine ? fineEdge : gridN);
    return edge * edge * b.cellBytes;
}

inline constexpr std::size_t GRID_FLOAT_BYTES = GRID_BUFFER_ELEMENTS * sizeof(cl_float);
inline constexpr std::size_t GRID_FLOAT2_BYTES = GRID_BUFFER_ELEMENTS * sizeof(cl_float2);
inline constexpr std::size_t GRID_FLOAT4_BYTES = GRID_BUFFER_ELEMENTS * sizeof(cl_float4);
// One buffer of the fine pair at an edge.
inline constexpr std::size_t fineBufferBytes(int32_t edge) {
    return std::size_t(edge) * std::size_t(edge) * sizeof(cl_float4);
}
inline constexpr std::size_t FIRST_FINE_BYTES = fineBufferBytes(FIRST_FINE_EDGE);
// Floats of a turbulence lattice buffer: the program keeps its three octaves
// in windows of 160, 320 and 640 slots a side, then a record of 8 ints for
// each, then the noise at (gridN + 2)^2 points.
inline constexpr std::size_t TURB_LATTICE_SLOTS = 160 * 160 + 320 * 320 + 640 * 640;
inline constexpr std::size_t TURB_NOISE_POINTS = std::size_t(GRID_N + 2) * (GRID_N + 2);
inline constexpr std::size_t TURB_LATTICE_FLOATS = TURB_LATTICE_SLOTS + 3 * 8 + TURB_NOISE_POINTS;

// Creation order.
inline constexpr std::array<BufferField, 19> SOLVER_BUFFERS = {{
    {"vel", &SolverContext::vel, GRID_FLOAT2_BYTES, sizeof(cl_float2), true, false, Carried::state},
    {"velOut", &SolverContext::velOut, GRID_FLOAT2_BYTES, sizeof(cl_float2), true, false, Carried::twin},
    {"dye", &SolverContext::dye, GRID_FLOAT4_BYTES, sizeof(cl_float4), true, false, Carried::state},
    {"dyeOut", &SolverContext::dyeOut, GRID_FLOAT4_BYTES, sizeof(cl_float4), true, false, Carried::twin},
    {"pres", &SolverContext::pres, GRID_FLOAT_BYTES, sizeof(cl_float), true, false, Carried::state},
    {"div", &SolverContext::div, GRID_FLOAT_BYTES, sizeof(cl_float), true, false, Carried::nothing},
    {"curl", &SolverContext::curl, GRID_FLOAT_BYTES, sizeof(cl_float), true, false, Carried::nothing},
    {"dyeHi", &SolverContext::dyeHi, FIRST_FINE_BYTES, sizeof(cl_float4), false, true, Carried::state},
    {"dyeHiOut", &SolverContext::dyeHiOut, FIRST_FINE_BYTES, sizeof(cl_float4), false, true, Carried::twin},
    {"age", &SolverContext::age, GRID_FLOAT_BYTES, sizeof(cl_float), false, false, Carried::state},
    {"ageOut", &SolverContext::ageOut, GRID_FLOAT_BYTES, sizeof(cl_float), false, false, Carried::twin},
    {"edgeMap", &SolverContext::edgeMap, GRID_FLOAT4_BYTES, sizeof(cl_float4), true, false, Carried::nothing},
    {"colorMap", &SolverContext::colorMap, GRID_FLOAT4_BYTES, sizeof(cl_float4), true, false, Carried::nothing},
    {"collider", &SolverContext::collider, GRID_FLOAT_BYTES, sizeof(cl_float), true, false, Carried::nothing},
    {"bloomTmp", &SolverContext::bloomTmp, GRID_FLOAT4_BYTES, sizeof(cl_float4), false, false, Carried::nothing},
    {"bloomBuf", &SolverContext::bloomBuf, GRID_FLOAT4_BYTES, sizeof(cl_float4), false, false, Carried::nothing},
    {"emit_buf", &SolverContext::emit_buf, GRID_FLOAT4_BYTES, sizeof(cl_float4), false, false, Carried::nothing},
    {"turbLattice", &SolverContext::turbLattice, TURB_LATTICE_FLOATS * sizeof(cl_float), 0, true, false,
     Carried::nothing},
    {"turbLatticeOut", &SolverContext::turbLatticeOut, TURB_LATTICE_FLOATS * sizeof(cl_float), 0, true, false,
     Carried::nothing},
}};

}  // namespace zarnet
