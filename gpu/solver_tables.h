#pragma once
// The solver context's kernels and buffers as tables: names, record fields,
// sizes and which buffers are zeroed when. Creation follows table order.

#include <CL/cl.h>

#include <array>
#include <cstddef>

#include "gpu/solver_context.h"

namespace zarnet {

struct KernelField {
    const char* name;
    cl_kernel SolverContext::*field;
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

struct BufferField {
    const char* name;
    cl_mem SolverContext::*field;
    std::size_t bytes;
    bool zeroedAtInitialize;  // the fine dye pair and the scratch buffers are not
    bool fine;                // sized by the context's fineEdge; bytes is the size initialize makes
};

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
    {"vel", &SolverContext::vel, GRID_FLOAT2_BYTES, true, false},
    {"velOut", &SolverContext::velOut, GRID_FLOAT2_BYTES, true, false},
    {"dye", &SolverContext::dye, GRID_FLOAT4_BYTES, true, false},
    {"dyeOut", &SolverContext::dyeOut, GRID_FLOAT4_BYTES, true, false},
    {"pres", &SolverContext::pres, GRID_FLOAT_BYTES, true, false},
    {"div", &SolverContext::div, GRID_FLOAT_BYTES, true, false},
    {"curl", &SolverContext::curl, GRID_FLOAT_BYTES, true, false},
    {"dyeHi", &SolverContext::dyeHi, FIRST_FINE_BYTES, false, true},
    {"dyeHiOut", &SolverContext::dyeHiOut, FIRST_FINE_BYTES, false, true},
    {"age", &SolverContext::age, GRID_FLOAT_BYTES, false, false},
    {"ageOut", &SolverContext::ageOut, GRID_FLOAT_BYTES, false, false},
    {"edgeMap", &SolverContext::edgeMap, GRID_FLOAT4_BYTES, true, false},
    {"colorMap", &SolverContext::colorMap, GRID_FLOAT4_BYTES, true, false},
    {"collider", &SolverContext::collider, GRID_FLOAT_BYTES, true, false},
    {"bloomTmp", &SolverContext::bloomTmp, GRID_FLOAT4_BYTES, false, false},
    {"bloomBuf", &SolverContext::bloomBuf, GRID_FLOAT4_BYTES, false, false},
    {"emit_buf", &SolverContext::emit_buf, GRID_FLOAT4_BYTES, false, false},
    {"turbLattice", &SolverContext::turbLattice, TURB_LATTICE_FLOATS * sizeof(cl_float), true, false},
    {"turbLatticeOut", &SolverContext::turbLatticeOut, TURB_LATTICE_FLOATS * sizeof(cl_float), true, false},
}};

}  // namespace zarnet
