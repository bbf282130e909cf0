/*
 * Opens an OpenCL device and builds the product program on it once per process, then lends the
 * result to the test fixtures. Two function-local statics hold the outcome, one for a device set
 * up here and one for the process-wide solver's context, and each keeps its failure reason as well
 * as its handles. ClFixture points device_ at the first and SolverFixture at the second, so the
 * same buffer, kernel and transfer helpers work on either. Kernels stay cached across tests, while
 * buffers last for one test.
 */
#include "tests/support/cl_fixture.h"

#include <map>
#include <string>
#include <utility>

#include "gpu/cl_setup.h"
#include "gpu/solver.h"
#include "gpu/solver_context.h"

namespace zarnet::test {

namespace {

std::string errorText(const char* what, cl_int err) {
    return std::string(what) + " failed with OpenCL error " + std::to_string(err);
}

// Device, context and queue the way the solver context chooses them.
bool openDevice(ClDevice& dev, std::string& why) {
    if (!loadClApi()) {
        why = std::string("cannot load ") + OPENCL_LIBRARY;
        return false;
    }
    const ClApi& cl = clApi();
    const ClDeviceChoice choice = chooseClDevice();
    // A failed call and an empty machine are told apart: failedCall names the call that went
    // wrong, while a null device without it means nothing was found.
    if (choice.failedCall) {
        why = errorText(choice.failedCall, choice.status);
        return false;
    }
    dev.device = choice.device;
    if (!dev.device) {
        why = "no OpenCL platform or device (is PoCL installed?)";
        return false;
    }
    cl_int err = CL_SUCCESS;
    dev.context = cl.clCreateContext(nullptr, 1, &dev.device, nullptr, nullptr, &err);
    if (err != CL_SUCCESS) {
        why = errorText("clCreateContext", err);
        return false;
    }
    // Properties of 0 give an in-order queue, so commands enqueued one after another need no
    // events between them.
    dev.queue = cl.clCreateCommandQueue(dev.context, dev.device, 0, &err);
    if (err != CL_SUCCESS) {
        why = errorText("clCreateCommandQueue", err);
        return false;
    }
    return true;
}

// Asks twice, first for the log's size and then for its text, because OpenCL leaves the allocation
// to the caller.
std::string programLog(cl_program program, cl_device_id device) {
    std::size_t size = 0;
    clApi().clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size);
    std::string log(size, '\0');
    if (size) clApi().clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, size, log.data(), nullptr);
    return log;
}

// Builds source with the product's options; the log goes to why on failure.
cl_program buildProgram(const ClDevice& dev, const ClProgramSource& source, std::string& why) {
    const ClApi& cl = clApi();
    cl_int err = CL_SUCCESS;
    cl_program program =
        cl.clCreateProgramWithSource(dev.context, static_cast<cl_uint>(source.count),
                                     const_cast<const char**>(source.sections), source.lengths, &err);
    if (err != CL_SUCCESS) {
        why = errorText("clCreateProgramWithSource", err);
        return nullptr;
    }
    err = cl.clBuildProgram(program, 1, &dev.device, programBuildOptions().data(), nullptr, nullptr);
    if (err != CL_SUCCESS) {
        // The log belongs to the program object, so it has to be read before the release below.
        why = errorText("building the kernel program", err) + "; build log:\n" +
              programLog(program, dev.device);
        cl.clReleaseProgram(program);
        return nullptr;
    }
    return program;
}

struct DeviceState {
    ClDevice device;
    std::string why;
    bool ok = false;
};

DeviceState& programDeviceState() {
    // The initializer runs on first use only, and a failure is kept too: later tests get the same
    // reason at once instead of another build.
    static DeviceState state = [] {
        DeviceState s;
        s.ok = openDevice(s.device, s.why);
        if (s.ok) {
            s.device.program = buildProgram(s.device, productProgram(), s.why);
            s.ok = s.device.program != nullptr;
        }
        return s;
    }();
    return state;
}

// Why the product program gives no ready context although the device works.
std::string diagnoseSolver() {
    std::string why;
    // Looks at the separate program device, so a missing device or a build error comes back with
    // its own message before kernels are considered.
    ClDevice* dev = programDevice(&why);
    if (!dev) return why;
    std::string missing;
    // Goes through the whole table instead of stopping at the first failure, so the message lists
    // each kernel that could not be created.
    for (const KernelField& kernel : SOLVER_KERNELS) {
        cl_int err = CL_SUCCESS;
        cl_kernel k = clApi().clCreateKernel(dev->program, kernel.name, &err);
        if (err != CL_SUCCESS) missing += std::string(" ") + kernel.name;
        if (k) clApi().clReleaseKernel(k);
    }
    if (!missing.empty()) return "the kernel program lacks:" + missing;
    return "solver context initialization failed (device memory for its buffers?)";
}

struct SolverState {
    ClDevice device;  // borrowed handles of the solver context
    std::string why;
    bool ok = false;
};

SolverState& solverState() {
    static SolverState state = [] {
        SolverState s;
        SolverContext& ctx = processSolver().context;
        // A context that is already ready is used as it stands; initialize runs only otherwise.
        s.ok = ctx.ready || ctx.initialize();
        if (s.ok) {
            // Copies the handles but leaves the kernels map empty, so kernel() creates its own
            // kernel objects and binding arguments to them leaves the solver's own kernels alone.
            s.device.context = ctx.context;
            s.device.queue = ctx.queue;
            s.device.device = ctx.device;
            s.device.program = ctx.program;
        } else {
            s.why = diagnoseSolver();
        }
        return s;
    }();
    return state;
}

}  // namespace

ClDevice* programDevice(std::string* why) {
    DeviceState& s = programDeviceState();
    // Written on success as well, which clears any old text in the caller's string.
    if (why) *why = s.why;
    return s.ok ? &s.device : nullptr;
}

SolverContext* readySolver(std::string* why) {
    SolverState& s = solverState();
    if (why) *why = s.why;
    SolverContext& ctx = processSolver().context;
    // ctx.ready is checked again on each call because the stored state only remembers how the
    // first attempt ended.
    return s.ok && ctx.ready ? &ctx : nullptr;
}

void ClFixture::SetUp() {
    std::string why;
    device_ = programDevice(&why);
    // A fatal failure here makes GoogleTest skip the test body, so tests can use device_ without a
    // null check.
    ASSERT_NE(device_, nullptr) << why;
}

void ClFixture::TearDown() {
    for (cl_mem mem : owned_) clApi().clReleaseMemObject(mem);
    owned_.clear();
}

// The cached kernel object is shared by later tests and keeps its last bound arguments, so bind
// them all before each dispatch, as run does. A failed creation is not cached.
cl_kernel ClFixture::kernel(const std::string& name) {
    auto found = device_->kernels.find(name);
    if (found != device_->kernels.end()) return found->second;
    cl_int err = CL_SUCCESS;
    cl_kernel k = clApi().clCreateKernel(device_->program, name.c_str(), &err);
    EXPECT_EQ(err, CL_SUCCESS) << "no kernel named " << name << " in the program";
    if (err != CL_SUCCESS) return nullptr;
    device_->kernels[name] = k;
    return k;
}

cl_kernel ClFixture::referenceKernel(const std::string& programText, const std::string& name) {
    // By context and text, for the life of the process: the program device
    // and the solver's are two contexts, and a program serves only its own.
    static std::map<std::pair<cl_context, std::string>, cl_program> built;
    // Indexing inserts a null entry for a new key, and the reference lets the build fill it in
    // place. After a failed build it stays null, so the next call tries again.
    cl_program& program = built[{device_->context, programText}];
    if (!program) {
        const char* text = programText.c_str();
        const std::size_t length = programText.size();
        const ClProgramSource source{&text, &length, 1};
        std::string why;
        program = buildProgram(*device_, source, why);
        EXPECT_NE(program, nullptr) << "reference program: " << why;
        if (!program) return nullptr;
    }
    // The program's handle keeps equal kernel names from different texts apart: handle value 4096
    // and kernel "blur" give "reference 4096 blur". The spaces rule out a clash with kernel()'s
    // keys, since a kernel name cannot contain one.
    const std::string key = "reference " + std::to_string(std::uintptr_t(program)) + " " + name;
    auto found = device_->kernels.find(key);
    if (found != device_->kernels.end()) return found->second;
    cl_int err = CL_SUCCESS;
    cl_kernel k = clApi().clCreateKernel(program, name.c_str(), &err);
    EXPECT_EQ(err, CL_SUCCESS) << "no kernel named " << name << " in the reference program";
    if (err != CL_SUCCESS) return nullptr;
    device_->kernels[key] = k;
    return k;
}

void ClFixture::finish() { clApi().clFinish(device_->queue); }

cl_mem ClFixture::makeBuffer(const void* host, std::size_t bytes) {
    cl_int err = CL_SUCCESS;
    // A zero-sized buffer is invalid in OpenCL; keep one element's room.
    const std::size_t size = bytes ? bytes : 16;
    cl_mem mem = clApi().clCreateBuffer(device_->context, CL_MEM_READ_WRITE, size, nullptr, &err);
    EXPECT_EQ(err, CL_SUCCESS) << "clCreateBuffer of " << size << " bytes";
    if (err != CL_SUCCESS) return nullptr;
    // Registered before the write, so TearDown releases the buffer even when the write fails.
    owned_.push_back(mem);
    if (bytes) writeBytes(mem, 0, bytes, host);
    return mem;
}

void ClFixture::readBytes(cl_mem mem, std::size_t offset, std::size_t bytes, void* out) {
    const cl_int err = clApi().clEnqueueReadBuffer(device_->queue, mem, CL_TRUE, offset, bytes, out, 0,
                                                   nullptr, nullptr);
    EXPECT_EQ(err, CL_SUCCESS) << "clEnqueueReadBuffer";
}

void ClFixture::writeBytes(cl_mem mem, std::size_t offset, std::size_t bytes, const void* in) {
    // Blocking, so the host data may go away on return; buffer(count, fill) relies on this, as it
    // passes a temporary vector.
    const cl_int err = clApi().clEnqueueWriteBuffer(device_->queue, mem, CL_TRUE, offset, bytes, in, 0,
                                                    nullptr, nullptr);
    EXPECT_EQ(err, CL_SUCCESS) << "clEnqueueWriteBuffer";
}

// Replaces the base SetUp without calling it, so device_ leads to the solver's context and buffers
// made by the helpers can be bound together with the solver's own.
void SolverFixture::SetUp() {
    std::string why;
    solver_ = readySolver(&why);
    ASSERT_NE(solver_, nullptr) << why;
    device_ = &solverState().device;
}

SimHistory& SolverFixture::history() { return processSolver().history; }

}  // namespace zarnet::test
