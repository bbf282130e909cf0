#include "gpu/solver_context.h"

#include <array>
#include <cstdlib>
#include <memory>

#include "gpu/cl_api.h"
#include "gpu/cl_setup.h"
#include "gpu/sim_state_key.h"
#include "gpu/solver_tables.h"
#include "kernels/program_sections.h"

namespace zarnet {

namespace {

// Kernel fields in record order, the order in which release frees them.
constexpr std::array<cl_kernel SolverContext::*, 16> KERNELS_IN_RECORD_ORDER = {
    &SolverContext::zarnet_inject,       &SolverContext::zarnet_advect,
    &SolverContext::zarnet_divergence,   &SolverContext::zarnet_pressure,
    &SolverContext::zarnet_gradient_sub, &SolverContext::zarnet_render,
    &SolverContext::zarnet_curl,         &SolverContext::zarnet_vorticity,
    &SolverContext::zarnet_turbulence,   &SolverContext::zarnet_advect_dye,
    &SolverContext::zarnet_advect_age,   &SolverContext::zarnet_blur_age,
    &SolverContext::zarnet_reset_age_at_source, &SolverContext::zarnet_inject_hires,
    &SolverContext::bloom_extract_h_blur, &SolverContext::bloom_v_blur,
};

// Release frees these buffers before the kernels and the rest after them.
constexpr std::array<cl_mem SolverContext::*, 10> BUFFERS_RELEASED_FIRST = {
    &SolverContext::vel,  &SolverContext::velOut,  &SolverContext::dye,      &SolverContext::dyeOut,
    &SolverContext::pres, &SolverContext::div,     &SolverContext::curl,     &SolverContext::edgeMap,
    &SolverContext::colorMap, &SolverContext::collider,
};
constexpr std::array<cl_mem SolverContext::*, 7> BUFFERS_RELEASED_LAST = {
    &SolverContext::emit_buf, &SolverContext::dyeHi,    &SolverContext::dyeHiOut, &SolverContext::age,
    &SolverContext::ageOut,   &SolverContext::bloomTmp, &SolverContext::bloomBuf,
};

template <class Fields, class Release>
void releaseFields(SolverContext& ctx, const Fields& fields, Release release) {
    for (auto field : fields) {
        if (ctx.*field) release(ctx.*field);
    }
}

constexpr std::size_t FLOAT = sizeof(cl_float);
constexpr std::size_t FLOAT2 = sizeof(cl_float2);
constexpr std::size_t FLOAT4 = sizeof(cl_float4);

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using ZeroBlock = std::unique_ptr<char, FreeDeleter>;

// calloc: large blocks come as untouched zero pages, so no memset pass.
ZeroBlock zeroBlock(std::size_t bytes) { return ZeroBlock(static_cast<char*>(std::calloc(bytes, 1))); }

void writeZeros(cl_command_queue queue, cl_mem buffer, std::size_t bytes, const char* zeros) {
    clApi().clEnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, bytes, zeros, 0, nullptr, nullptr);
}

// Releases whatever of a partly built record exists, in creation order.
void releasePartial(SolverContext& built) {
    const ClApi& cl = clApi();
    for (const BufferField& b : SOLVER_BUFFERS) {
        if (built.*b.field) cl.clReleaseMemObject(built.*b.field);
    }
    for (const KernelField& k : SOLVER_KERNELS) {
        if (built.*k.field) cl.clReleaseKernel(built.*k.field);
    }
    if (built.program) cl.clReleaseProgram(built.program);
    if (built.queue) cl.clReleaseCommandQueue(built.queue);
    if (built.context) cl.clReleaseContext(built.context);
}

// Context, queue and built program; on failure everything made is released.
bool buildProgram(SolverContext& built, const ClProgramSource& source) {
    const ClApi& cl = clApi();
    cl_int err = CL_SUCCESS;
    built.context = cl.clCreateContext(nullptr, 1, &built.device, nullptr, nullptr, &err);
    if (err != CL_SUCCESS || !built.context) return false;
    built.queue = cl.clCreateCommandQueue(built.context, built.device, 0, &err);
    if (err != CL_SUCCESS || !built.queue) return false;
    built.program = cl.clCreateProgramWithSource(built.context, static_cast<cl_uint>(source.count),
                                                 const_cast<const char**>(source.sections),
                                                 source.lengths, &err);
    if (err != CL_SUCCESS || !built.program) return false;
    const std::array<char, 128> options = programBuildOptions();
    return cl.clBuildProgram(built.program, 1, &built.device, options.data(), nullptr, nullptr) == CL_SUCCESS;
}

// Every creation is attempted so that one failure is handled in one place.
bool createKernels(SolverContext& built) {
    bool ok = true;
    for (const KernelField& k : SOLVER_KERNELS) {
        cl_int err = CL_SUCCESS;
        built.*k.field = clApi().clCreateKernel(built.program, k.name, &err);
        ok = ok && err == CL_SUCCESS && built.*k.field;
    }
    return ok;
}

bool createBuffers(SolverContext& built) {
    bool ok = true;
    for (const BufferField& b : SOLVER_BUFFERS) {
        cl_int err = CL_SUCCESS;
        built.*b.field = clApi().clCreateBuffer(built.context, CL_MEM_READ_WRITE, b.bytes, nullptr, &err);
        ok = ok && err == CL_SUCCESS && built.*b.field;
    }
    return ok;
}

void zeroAtInitialize(const SolverContext& built) {
    // The largest grid buffer's size: one block serves all of them.
    ZeroBlock zeros = zeroBlock(GRID_FLOAT4_BYTES);
    if (!zeros) return;  // buffers stay as the runtime gave them
    for (const BufferField& b : SOLVER_BUFFERS) {
        if (b.zeroedAtInitialize) writeZeros(built.queue, built.*b.field, b.bytes, zeros.get());
    }
}

bool upload(const SolverContext& ctx, cl_mem buffer, MapIdentity& held, const float* grid,
            std::size_t elementBytes) {
    if (!ctx.ready || !buffer || !grid) return false;
    const std::size_t bytes = std::size_t(ctx.gridN) * std::size_t(ctx.gridN) * elementBytes;
    const uint64_t hash = hashBytes(grid, bytes);
    if (held.known && held.hash == hash) return true;
    // Callers go on either way; after a failed write the map's content is unknown.
    const cl_int err = clApi().clEnqueueWriteBuffer(ctx.queue, buffer, CL_TRUE, 0, bytes, grid, 0, nullptr, nullptr);
    held = MapIdentity{err == CL_SUCCESS, hash};
    return true;
}

}  // namespace

ClProgramSource productProgram() {
    return {PROGRAM_SECTIONS, PROGRAM_SECTION_LENGTHS, PROGRAM_SECTION_COUNT};
}

std::size_t solverBufferBytes() {
    std::size_t total = 0;
    for (const BufferField& b : SOLVER_BUFFERS) total += b.bytes;
    return total;
}

bool SolverContext::initialize() { return initializeWith(productProgram(), OPENCL_LIBRARY); }

bool SolverContext::initializeWith(const ClProgramSource& program, const char* library) {
    // A second set-up must not strand the first one's device memory.
    release();
    *this = SolverContext{};
    if (!loadClApi(library)) return false;

    SolverContext built;
    built.device = chooseClDevice();
    if (!built.device) return false;
    if (!buildProgram(built, program) || !createKernels(built) || !createBuffers(built)) {
        releasePartial(built);
        return false;
    }
    zeroAtInitialize(built);

    built.ready = true;
    built.buffersReady = true;
    built.gridN = GRID_N;
    built.dyeN = GRID_N;
    *this = built;
    return true;
}

void SolverContext::clearBuffers() {
    if (!ready || !buffersReady) return;
    history.liveStep = -1;
    const std::size_t n = std::size_t(gridN) * std::size_t(gridN);
    ZeroBlock zeros = zeroBlock(n * FLOAT4);
    if (!zeros) return;
    writeZeros(queue, vel, n * FLOAT2, zeros.get());
    writeZeros(queue, velOut, n * FLOAT2, zeros.get());
    writeZeros(queue, dye, n * FLOAT4, zeros.get());
    writeZeros(queue, dyeOut, n * FLOAT4, zeros.get());
    writeZeros(queue, pres, n * FLOAT, zeros.get());
    if (dyeHi && dyeHiOut) {
        if (ZeroBlock hiZeros = zeroBlock(HI_RES_BYTES)) {
            writeZeros(queue, dyeHi, HI_RES_BYTES, hiZeros.get());
            writeZeros(queue, dyeHiOut, HI_RES_BYTES, hiZeros.get());
        }
    }
    if (age && ageOut) {
        writeZeros(queue, age, n * FLOAT, zeros.get());
        writeZeros(queue, ageOut, n * FLOAT, zeros.get());
    }
}

void SolverContext::release() {
    if (!ready) return;
    const ClApi& cl = clApi();
    if (queue) cl.clFinish(queue);
    ready = false;
    buffersReady = false;
    releaseFields(*this, BUFFERS_RELEASED_FIRST, cl.clReleaseMemObject);
    releaseFields(*this, KERNELS_IN_RECORD_ORDER, cl.clReleaseKernel);
    releaseFields(*this, BUFFERS_RELEASED_LAST, cl.clReleaseMemObject);
    if (program) cl.clReleaseProgram(program);
    if (queue) cl.clReleaseCommandQueue(queue);
    if (context) cl.clReleaseContext(context);
    *this = SolverContext{};
}

bool SolverContext::uploadEdgeMap(const float* grid) { return upload(*this, edgeMap, history.maps.edge, grid, FLOAT4); }
bool SolverContext::uploadColorMap(const float* grid) {
    return upload(*this, colorMap, history.maps.colour, grid, FLOAT4);
}
bool SolverContext::uploadColliderMap(const float* grid) {
    return upload(*this, collider, history.maps.collider, grid, FLOAT);
}

SolverContext& solverContext() {
    static SolverContext context;
    return context;
}

}  // namespace zarnet
