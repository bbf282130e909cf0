#include "gpu/solver_context.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "gpu/cl_api.h"
#include "gpu/cl_setup.h"
#include "gpu/cl_status.h"
#include "gpu/sim_state_key.h"
#include "gpu/solver_tables.h"
#include "kernels/program_sections.h"

namespace zarnet {

namespace {

constexpr std::size_t FLOAT = sizeof(cl_float);
constexpr std::size_t FLOAT2 = sizeof(cl_float2);
constexpr std::size_t FLOAT4 = sizeof(cl_float4);

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using ZeroBlock = std::unique_ptr<char, FreeDeleter>;

// calloc: large blocks come as untouched zero pages, so no memset pass.
ZeroBlock zeroBlock(std::size_t bytes) { return ZeroBlock(static_cast<char*>(std::calloc(bytes, 1))); }

cl_int writeZeros(cl_command_queue queue, cl_mem buffer, std::size_t bytes, const char* zeros) {
    return clApi().clEnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, bytes, zeros, 0, nullptr, nullptr);
}

cl_int fillZeros(cl_command_queue queue, cl_mem buffer, std::size_t bytes) {
    const cl_float zero = 0.0f;
    return clApi().clEnqueueFillBuffer(queue, buffer, &zero, sizeof zero, 0, bytes, 0, nullptr, nullptr);
}

// Releases whatever of a record exists, in creation order.
void releaseHandles(SolverContext& built) {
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

// The compiler's messages for a program that failed to build.
std::string buildLog(cl_program program, cl_device_id device) {
    const ClApi& cl = clApi();
    std::size_t size = 0;
    const cl_int sized = cl.clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size);
    if (sized != CL_SUCCESS || size == 0) return {};
    std::string log(size, '\0');
    if (cl.clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, size, log.data(), nullptr) != CL_SUCCESS)
        return {};
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

// Context, queue and built program; a failed build leaves its log in the record.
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
    if (cl.clBuildProgram(built.program, 1, &built.device, options.data(), nullptr, nullptr) == CL_SUCCESS)
        return true;
    built.buildLog = buildLog(built.program, built.device);
    return false;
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

bool zeroAtInitialize(const SolverContext& built) {
    // The largest grid buffer's size: one block serves all of them.
    ZeroBlock zeros = zeroBlock(GRID_FLOAT4_BYTES);
    if (!zeros) return false;
    ClStatus status;
    for (const BufferField& b : SOLVER_BUFFERS) {
        if (b.zeroedAtInitialize) status.check(writeZeros(built.queue, built.*b.field, b.bytes, zeros.get()));
    }
    return status.ok();
}

cl_int upload(const SolverContext& ctx, cl_mem buffer, MapIdentity& held, const float* grid,
              std::size_t elementBytes) {
    if (!ctx.ready) return CL_INVALID_CONTEXT;
    if (!grid) return CL_INVALID_HOST_PTR;
    const std::size_t bytes = std::size_t(ctx.gridN) * std::size_t(ctx.gridN) * elementBytes;
    const uint64_t hash = hashBytes(grid, bytes);
    if (held.known && held.hash == hash) return CL_SUCCESS;
    const cl_int err = clApi().clEnqueueWriteBuffer(ctx.queue, buffer, CL_TRUE, 0, bytes, grid, 0, nullptr, nullptr);
    // After a failed write the map's content is unknown.
    held = MapIdentity{err == CL_SUCCESS, hash};
    return err;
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
    if (!buildProgram(built, program) || !createKernels(built) || !createBuffers(built) ||
        !zeroAtInitialize(built)) {
        releaseHandles(built);
        buildLog = std::move(built.buildLog);
        return false;
    }

    built.ready = true;
    built.gridN = GRID_N;
    built.dyeN = GRID_N;
    *this = built;
    return true;
}

cl_int SolverContext::clearBuffers() {
    history.liveStep = -1;
    const std::size_t n = std::size_t(gridN) * std::size_t(gridN);
    // Device-side fills: no host block to allocate, touch and send.
    ClStatus status;
    status.check(fillZeros(queue, vel, n * FLOAT2));
    status.check(fillZeros(queue, velOut, n * FLOAT2));
    status.check(fillZeros(queue, dye, n * FLOAT4));
    status.check(fillZeros(queue, dyeOut, n * FLOAT4));
    status.check(fillZeros(queue, pres, n * FLOAT));
    status.check(fillZeros(queue, dyeHi, HI_RES_BYTES));
    status.check(fillZeros(queue, dyeHiOut, HI_RES_BYTES));
    status.check(fillZeros(queue, age, n * FLOAT));
    status.check(fillZeros(queue, ageOut, n * FLOAT));
    return status.first();
}

void SolverContext::release() {
    if (!ready) return;
    // Nothing queued may still use what is released; the wait's own failure changes nothing here.
    clApi().clFinish(queue);
    releaseHandles(*this);
    *this = SolverContext{};
}

cl_int SolverContext::uploadEdgeMap(const float* grid) {
    return upload(*this, edgeMap, history.maps.edge, grid, FLOAT4);
}
cl_int SolverContext::uploadColorMap(const float* grid) {
    return upload(*this, colorMap, history.maps.colour, grid, FLOAT4);
}
cl_int SolverContext::uploadColliderMap(const float* grid) {
    return upload(*this, collider, history.maps.collider, grid, FLOAT);
}

SolverContext& solverContext() {
    static SolverContext context;
    return context;
}

}  // namespace zarnet
