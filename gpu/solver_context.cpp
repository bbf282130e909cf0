#include "gpu/solver_context.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "gpu/cl_api.h"
#include "gpu/cl_setup.h"
#include "gpu/cl_status.h"
#include "gpu/byte_hash.h"
#include "kernels/program_sections.h"

namespace zarnet {

namespace {

constexpr std::size_t FLOAT = sizeof(cl_float);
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

// Zeros from a wide pattern: a fill moves one pattern at a time, so a wider
// one takes fewer, larger copies (128 bytes is the widest OpenCL allows).
// Every size filled here is a multiple of 16; the widest power of two that
// divides it is taken.
cl_int fillZeros(cl_command_queue queue, cl_mem buffer, std::size_t bytes) {
    static constexpr std::array<unsigned char, 128> ZEROS{};
    std::size_t pattern = ZEROS.size();
    while (bytes % pattern != 0) pattern /= 2;
    return clApi().clEnqueueFillBuffer(queue, buffer, ZEROS.data(), pattern, 0, bytes, 0, nullptr, nullptr);
}

void releaseFinePair(SolverContext& ctx) {
    ctx.dyeHi.reset();
    ctx.dyeHiOut.reset();
    ctx.fineEdge = 0;
}

// Releases whatever of a record exists: buffers and kernels in table order,
// then what they were made from. (Their owners would release them all the
// same; this keeps the order.) A release's status is not acted on: the
// object is gone from the record either way.
void releaseHandles(SolverContext& built) {
    for (const BufferField& b : SOLVER_BUFFERS) (built.*b.field).reset();
    for (const KernelField& k : SOLVER_KERNELS) (built.*k.field).reset();
    built.program.reset();
    built.queue.reset();
    built.context.reset();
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
    // Blank lines at the end say nothing, whether lines end in LF or CR LF.
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n' || log.back() == '\r')) log.pop_back();
    return log;
}

// The first set-up call that failed: what it was making and its status.
struct SetupStep {
    std::string step;
    cl_int status = CL_SUCCESS;

    bool failed() const { return status != CL_SUCCESS; }
    // Keeps the first failure; true when status is CL_SUCCESS.
    bool check(const std::string& call, cl_int result) {
        if (result != CL_SUCCESS && !failed()) {
            step = call;
            status = result;
        }
        return result == CL_SUCCESS;
    }
    // A creation: a null handle with CL_SUCCESS fails with nullStatus.
    bool made(const std::string& call, cl_int result, const void* handle, cl_int nullStatus) {
        return check(call, result != CL_SUCCESS || handle ? result : nullStatus);
    }
};

// Context, queue and built program; a failed build leaves its log in the record.
void buildProgram(SolverContext& built, const ClProgramSource& source, SetupStep& failure) {
    const ClApi& cl = clApi();
    cl_int err = CL_SUCCESS;
    built.context = ClContext(cl.clCreateContext(nullptr, 1, &built.device, nullptr, nullptr, &err));
    if (!failure.made("clCreateContext", err, built.context, CL_INVALID_OPERATION)) return;
    built.queue = ClQueue(cl.clCreateCommandQueue(built.context, built.device, 0, &err));
    if (!failure.made("clCreateCommandQueue", err, built.queue, CL_INVALID_OPERATION)) return;
    built.program = ClProgram(cl.clCreateProgramWithSource(built.context, static_cast<cl_uint>(source.count),
                                                           const_cast<const char**>(source.sections),
                                                           source.lengths, &err));
    if (!failure.made("clCreateProgramWithSource", err, built.program, CL_INVALID_OPERATION)) return;
    const std::array<char, 128> options = programBuildOptions();
    const cl_program program = built.program;
    if (failure.check("clBuildProgram", cl.clBuildProgram(program, 1, &built.device, options.data(), nullptr, nullptr)))
        return;
    built.buildLog = buildLog(built.program, built.device);
}

// Every creation is attempted so that one failure is handled in one place.
void createKernels(SolverContext& built, SetupStep& failure) {
    for (const KernelField& k : SOLVER_KERNELS) {
        cl_int err = CL_SUCCESS;
        built.*k.field = ClKernel(clApi().clCreateKernel(built.program, k.name, &err));
        failure.made(std::string("clCreateKernel ") + k.name, err, built.*k.field, CL_INVALID_KERNEL);
    }
}

void createBuffers(SolverContext& built, SetupStep& failure) {
    for (const BufferField& b : SOLVER_BUFFERS) {
        cl_int err = CL_SUCCESS;
        built.*b.field = ClBuffer(clApi().clCreateBuffer(built.context, CL_MEM_READ_WRITE, b.bytes, nullptr, &err));
        failure.made(std::string("clCreateBuffer ") + b.name, err, built.*b.field, CL_MEM_OBJECT_ALLOCATION_FAILURE);
    }
}

static_assert(TURB_LATTICE_FLOATS * sizeof(cl_float) <= GRID_FLOAT4_BYTES, "one zero block serves every buffer");

void zeroAtInitialize(const SolverContext& built, SetupStep& failure) {
    // The largest grid buffer's size: one block serves all of them.
    ZeroBlock zeros = zeroBlock(GRID_FLOAT4_BYTES);
    if (!failure.made("allocating the host's zeros", CL_SUCCESS, zeros.get(), CL_OUT_OF_HOST_MEMORY)) return;
    for (const BufferField& b : SOLVER_BUFFERS) {
        if (b.zeroedAtInitialize)
            failure.check(std::string("clEnqueueWriteBuffer ") + b.name,
                          writeZeros(built.queue, built.*b.field, b.bytes, zeros.get()));
    }
}

cl_int upload(const SolverContext& ctx, cl_mem buffer, MapIdentity& held, const float* grid,
              std::size_t elementBytes, uint64_t builtFrom) {
    if (!ctx.ready) return CL_INVALID_CONTEXT;
    if (!grid) return CL_INVALID_HOST_PTR;
    const std::size_t bytes = std::size_t(ctx.gridN) * std::size_t(ctx.gridN) * elementBytes;
    const uint64_t hash = hashBytes(grid, bytes);
    if (held.known && held.hash == hash) {
        held.builtFrom = builtFrom;  // the same grid, now known by these inputs
        return CL_SUCCESS;
    }
    const cl_int err = clApi().clEnqueueWriteBuffer(ctx.queue, buffer, CL_TRUE, 0, bytes, grid, 0, nullptr, nullptr);
    // After a failed write the map's content is unknown.
    held = MapIdentity{err == CL_SUCCESS, hash, err == CL_SUCCESS ? builtFrom : 0};
    return err;
}

}  // namespace

ClProgramSource productProgram() {
    return {PROGRAM_SECTIONS, PROGRAM_SECTION_LENGTHS, PROGRAM_SECTION_COUNT};
}

std::string setupFailureText(const SolverContext& ctx) {
    if (ctx.setupFault != SetupFault::failed) return {};
    // snprintf, not std::to_string: its digit table would be exported from the module.
    char code[24];
    std::snprintf(code, sizeof code, " (%d)", int(ctx.setupStatus));
    return ctx.setupStep + " failed with " + clStatusName(ctx.setupStatus) + code;
}

std::size_t solverBufferBytes(const SolverContext& ctx) {
    std::size_t total = 0;
    for (const BufferField& b : SOLVER_BUFFERS) {
        if (ctx.*b.field) total += b.fine ? fineBufferBytes(ctx.fineEdge) : b.bytes;
    }
    return total;
}

bool SolverContext::initialize() { return initializeWith(productProgram(), OPENCL_LIBRARY); }

bool SolverContext::initializeWith(const ClProgramSource& program, const char* library) {
    // A second set-up must not strand the first one's device memory.
    release();
    *this = SolverContext{};
    // No runtime, no platform or no device: nothing was there to fail.
    if (!loadClApi(library)) {
        setupFault = SetupFault::noDevice;
        return false;
    }
    // Made aside: on failure whatever was made goes with it.
    SolverContext built;
    const ClDeviceChoice choice = chooseClDevice();
    if (choice.failedCall) {
        setupFault = SetupFault::failed;
        setupStep = choice.failedCall;
        setupStatus = choice.status;
        return false;
    }
    built.device = choice.device;
    if (!built.device) {
        setupFault = SetupFault::noDevice;
        return false;
    }
    SetupStep failure;
    buildProgram(built, program, failure);
    if (!failure.failed()) createKernels(built, failure);
    if (!failure.failed()) createBuffers(built, failure);
    if (!failure.failed()) zeroAtInitialize(built, failure);
    if (failure.failed()) {
        releaseHandles(built);
        setupFault = SetupFault::failed;
        setupStep = failure.step;
        setupStatus = failure.status;
        buildLog = std::move(built.buildLog);
        return false;
    }

    built.ready = true;
    built.gridN = GRID_N;
    built.dyeN = GRID_N;
    built.fineEdge = FIRST_FINE_EDGE;
    *this = std::move(built);
    return true;
}

cl_int SolverContext::clearBuffers() {
    liveStep = -1;
    // Device-side fills: no host block to allocate, touch and send.
    ClStatus status;
    for (const BufferField& b : SOLVER_BUFFERS) {
        // A fine buffer is absent after a failed allocation: then there is nothing to clear.
        if (b.carried == Carried::nothing || !(this->*b.field)) continue;
        status.check(fillZeros(queue, this->*b.field, cellPartBytes(b, gridN, fineEdge)));
    }
    return status.first();
}

cl_int SolverContext::holdFineGrid(int32_t edge) {
    if (!ready) return CL_INVALID_CONTEXT;
    if (edge < gridN || edge > MAX_DYE_N) return CL_INVALID_VALUE;
    if (edge == fineEdge) return CL_SUCCESS;
    const ClApi& cl = clApi();
    // Work still queued may use the old pair.
    if (dyeHi || dyeHiOut) {
        if (const cl_int err = cl.clFinish(queue); err != CL_SUCCESS) {
            // Queued work failed: what the buffers hold can no longer be trusted.
            liveStep = -1;
            return err;
        }
    }
    liveStep = -1;
    dyeN = gridN;
    // Released first: on a small device the old and the new pair may not fit together.
    releaseFinePair(*this);
    const std::size_t bytes = fineBufferBytes(edge);
    ClStatus status;
    for (ClBuffer* buffer : {&dyeHi, &dyeHiOut}) {
        cl_int err = CL_SUCCESS;
        *buffer = ClBuffer(cl.clCreateBuffer(context, CL_MEM_READ_WRITE, bytes, nullptr, &err));
        status.check(err);
        if (!*buffer) status.check(CL_MEM_OBJECT_ALLOCATION_FAILURE);
    }
    if (status.ok()) {
        status.check(fillZeros(queue, dyeHi, bytes));
        status.check(fillZeros(queue, dyeHiOut, bytes));
        status.check(cl.clFinish(queue));
    }
    if (!status.ok()) {
        releaseFinePair(*this);
        return status.first();
    }
    fineEdge = edge;
    return CL_SUCCESS;
}

void SolverContext::release() {
    if (!ready) return;
    // Nothing queued may still use what is released; the wait's own failure changes nothing here.
    clApi().clFinish(queue);
    releaseHandles(*this);
    *this = SolverContext{};
}

cl_int SolverContext::uploadEdgeMap(const float* grid, uint64_t builtFrom) {
    return upload(*this, edgeMap, maps.edge, grid, FLOAT4, builtFrom);
}
cl_int SolverContext::uploadColorMap(const float* grid, uint64_t builtFrom) {
    return upload(*this, colorMap, maps.colour, grid, FLOAT4, builtFrom);
}
cl_int SolverContext::uploadColliderMap(const float* grid, uint64_t builtFrom) {
    return upload(*this, collider, maps.collider, grid, FLOAT, builtFrom);
}

}  // namespace zarnet
