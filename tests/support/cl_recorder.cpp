/*
 * Replaces entries of the OpenCL function table with functions that run nothing and write down
 * what they were asked. Constructing a ClRecorder makes it the active one and installs the
 * functions; those that can be made to fail first ask its outcome(), which counts the call and may
 * return a planned error, and then record into its lists. Bound arguments gather per kernel and
 * are copied into the record at each launch. fakeReadyContext supplies a context for code under
 * test that skips set-up, with handles the recorder can name.
 */
#include "tests/support/cl_recorder.h"

#include <stdexcept>

#include "gpu/solver_context.h"

namespace zarnet::test {

namespace {

// OpenCL entry points have no parameter through which a recorder could be passed, hence this
// global. The functions below use it unchecked, so they may be called only while a ClRecorder
// exists.
ClRecorder* active = nullptr;

// Copies the value's bytes, as OpenCL does, so the caller may reuse its variable. Binding index 3
// first makes four entries, with 0 to 2 left empty to show they were never bound. A planned
// failure leaves the earlier binding in place.
cl_int CL_API_CALL setKernelArg(cl_kernel kernel, cl_uint index, std::size_t size, const void* value) {
    if (const cl_int err = active->outcome(ClCall::setArg)) return err;
    auto& args = active->bound[kernel];
    if (args.size() <= index) args.resize(index + 1);
    const auto* bytes = static_cast<const unsigned char*>(value);
    args[index].bytes.assign(bytes, bytes + size);
    return CL_SUCCESS;
}

cl_int CL_API_CALL enqueueNDRangeKernel(cl_command_queue queue, cl_kernel kernel, cl_uint dims,
                                        const std::size_t* offset, const std::size_t* global,
                                        const std::size_t* local, cl_uint, const cl_event*, cl_event*) {
    if (const cl_int err = active->outcome(ClCall::launch)) return err;
    RecordedDispatch d;
    d.queue = queue;
    d.kernel = kernel;
    if (const auto named = active->kernelNames.find(kernel); named != active->kernelNames.end())
        d.kernelName = named->second;
    d.dims = dims;
    d.hasOffset = offset != nullptr;
    // The record holds two dimensions, and a null size array is recorded as zeros.
    for (cl_uint i = 0; i < dims && i < 2; ++i) {
        d.global[i] = global ? global[i] : 0;
        d.local[i] = local ? local[i] : 0;
    }
    // A copy, so binding the kernel again for its next launch doesn't change this record.
    d.args = active->bound[kernel];
    active->dispatches.push_back(d);
    return CL_SUCCESS;
}

cl_mem CL_API_CALL createBuffer(cl_context, cl_mem_flags flags, std::size_t size, void* host, cl_int* err) {
    const cl_int outcome = active->outcome(ClCall::createBuffer);
    // A failure planned for this very call wins, then the size limit, then the general error code.
    const cl_int error = outcome != CL_SUCCESS                ? outcome
                         : size > active->largestBuffer       ? CL_MEM_OBJECT_ALLOCATION_FAILURE
                                                              : active->createBufferError;
    if (err) *err = error;
    if (error != CL_SUCCESS) return nullptr;
    // Numbers start at 1000 to stay clear of the buffers in fakeReadyContext. They follow the
    // length of createdBuffers: a failed request uses none up, and clearing the list would hand
    // out the same handles again.
    cl_mem handle = fakeHandle<cl_mem>(1000 + active->createdBuffers.size());
    active->createdBuffers.push_back({handle, flags, size, host});
    return handle;
}

cl_int CL_API_CALL enqueueReadBuffer(cl_command_queue, cl_mem buffer, cl_bool blocking, std::size_t offset,
                                     std::size_t size, void* host, cl_uint, const cl_event*, cl_event*) {
    if (const cl_int err = active->outcome(ClCall::read)) return err;
    // Nothing is written to host, so the caller's memory keeps what it held.
    active->reads.push_back({buffer, blocking == CL_TRUE, offset, size, host});
    return CL_SUCCESS;
}

cl_int CL_API_CALL enqueueWriteBuffer(cl_command_queue, cl_mem buffer, cl_bool blocking, std::size_t offset,
                                      std::size_t size, const void* host, cl_uint, const cl_event*,
                                      cl_event*) {
    if (const cl_int err = active->outcome(ClCall::write)) return err;
    // Keeps the pointer, not the data, so a test may look through it only while the caller's
    // memory still lives.
    active->writes.push_back({buffer, blocking == CL_TRUE, offset, size, host});
    return CL_SUCCESS;
}

cl_int CL_API_CALL enqueueFillBuffer(cl_command_queue, cl_mem buffer, const void* pattern, std::size_t patternSize,
                                     std::size_t offset, std::size_t size, cl_uint, const cl_event*, cl_event*) {
    if (const cl_int err = active->outcome(ClCall::fill)) return err;
    // The pattern is copied, since callers may pass a local. fillError is reported after
    // recording, whereas a failure planned with failCall returns above and leaves no record.
    active->fills.push_back({buffer, offset, size, {static_cast<const unsigned char*>(pattern),
                                                    static_cast<const unsigned char*>(pattern) + patternSize}});
    return active->fillError;
}

cl_int CL_API_CALL finish(cl_command_queue) {
    if (const cl_int err = active->outcome(ClCall::finish)) return err;
    ++active->finishes;
    return active->finishError;
}

// Releases aren't among the ClCall kinds, so they are neither counted nor made to fail.
cl_int CL_API_CALL releaseMemObject(cl_mem buffer) {
    active->releasedBuffers.push_back(buffer);
    return CL_SUCCESS;
}

// Set-up objects take handles from ranges of their own.
constexpr std::uintptr_t PLATFORM = 1, DEVICE = 2, CONTEXT = 3, QUEUE = 4, PROGRAM = 5, FIRST_KERNEL = 100;

// Shared by the set-up calls that return an object and report through err. Successful handles go
// into madeObjects, which a test can hold against releasedObjects.
template <class Handle>
Handle made(ClCall call, std::uintptr_t n, cl_int* err) {
    const cl_int outcome = active->outcome(call);
    if (err) *err = outcome;
    if (outcome != CL_SUCCESS) return nullptr;
    const Handle handle = fakeHandle<Handle>(n);
    active->madeObjects.push_back(handle);
    return handle;
}

// Serves both uses of the call: asking for the count with no array, and fetching the list, which
// has one platform.
cl_int CL_API_CALL getPlatformIDs(cl_uint entries, cl_platform_id* platforms, cl_uint* count) {
    if (const cl_int err = active->outcome(ClCall::platforms)) return err;
    if (active->noPlatform) return -1001;  // CL_PLATFORM_NOT_FOUND_KHR
    if (platforms && entries > 0) platforms[0] = fakeHandle<cl_platform_id>(PLATFORM);
    if (count) *count = 1;
    return CL_SUCCESS;
}

cl_int CL_API_CALL getDeviceIDs(cl_platform_id, cl_device_type, cl_uint entries, cl_device_id* devices,
                                cl_uint* count) {
    if (const cl_int err = active->outcome(ClCall::devices)) return err;
    if (active->noDevice) return CL_DEVICE_NOT_FOUND;
    if (devices && entries > 0) devices[0] = fakeHandle<cl_device_id>(DEVICE);
    if (count) *count = 1;
    return CL_SUCCESS;
}

cl_context CL_API_CALL createContext(const cl_context_properties*, cl_uint, const cl_device_id*,
                                     void(CL_CALLBACK*)(const char*, const void*, size_t, void*), void*,
                                     cl_int* err) {
    return made<cl_context>(ClCall::createContext, CONTEXT, err);
}

cl_command_queue CL_API_CALL createQueue(cl_context, cl_device_id, cl_command_queue_properties, cl_int* err) {
    return made<cl_command_queue>(ClCall::createQueue, QUEUE, err);
}

cl_program CL_API_CALL createProgram(cl_context, cl_uint, const char**, const size_t*, cl_int* err) {
    return made<cl_program>(ClCall::createProgram, PROGRAM, err);
}

cl_int CL_API_CALL buildProgram(cl_program, cl_uint, const cl_device_id*, const char*,
                                void(CL_CALLBACK*)(cl_program, void*), void*) {
    return active->outcome(ClCall::build);
}

// Sizes include the terminating null, as in OpenCL: a log of "abc" reports 4, and a buffer of 3
// bytes is refused. The log is available whether or not the build was made to fail.
cl_int CL_API_CALL programBuildInfo(cl_program, cl_device_id, cl_program_build_info info, size_t size, void* value,
                                    size_t* sizeOut) {
    if (info != CL_PROGRAM_BUILD_LOG) return CL_INVALID_VALUE;
    const std::string& log = active->buildLog;
    if (sizeOut) *sizeOut = log.size() + 1;
    if (value && size < log.size() + 1) return CL_INVALID_VALUE;
    if (value) std::memcpy(value, log.c_str(), log.size() + 1);
    return CL_SUCCESS;
}

cl_kernel CL_API_CALL createKernel(cl_program, const char* name, cl_int* err) {
    // The count is read before made() raises it, so the first kernel gets number 100. Failed calls
    // use up a number too: if the third fails, the fourth gets 103.
    const cl_kernel kernel = made<cl_kernel>(
        ClCall::createKernel, FIRST_KERNEL + std::uintptr_t(active->calls[int(ClCall::createKernel)]), err);
    // Launch records take the name from here, and looking an argument up by its parameter name
    // depends on it.
    if (kernel) active->kernelNames[kernel] = name;
    return kernel;
}

// One list takes all four kinds of object, so the order of release across kinds can be checked.
template <class Handle>
cl_int CL_API_CALL releaseObject(Handle handle) {
    active->releasedObjects.push_back(handle);
    return CL_SUCCESS;
}

}  // namespace

// The fake handles of a ready context: context, queue, device and program,
// then the kernels and the buffers in table order.
constexpr std::uintptr_t FIRST_FAKE_KERNEL = 5;

SolverContext fakeReadyContext() {
    SolverContext c;
    std::uintptr_t n = 0;
    c.context = ClContext(fakeHandle<cl_context>(++n));
    c.queue = ClQueue(fakeHandle<cl_command_queue>(++n));
    c.device = fakeHandle<cl_device_id>(++n);
    c.program = ClProgram(fakeHandle<cl_program>(++n));
    // Kernel k of the table must get number FIRST_FAKE_KERNEL + k, because fakeKernel works out
    // the same handle without a context. The buffers carry on from the last kernel's number.
    n = FIRST_FAKE_KERNEL - 1;
    for (const KernelField& k : SOLVER_KERNELS) c.*k.field = ClKernel(fakeHandle<cl_kernel>(++n));
    for (const BufferField& b : SOLVER_BUFFERS) c.*b.field = ClBuffer(fakeHandle<cl_mem>(++n));
    c.ready = true;
    c.gridN = GRID_N;
    c.dyeN = GRID_N;
    c.fineEdge = FIRST_FINE_EDGE;
    return c;
}

// Finds the kernel's place in the table by its member pointer: index 2 gives number 7, handle
// 0x1070. A member outside the table gives null.
cl_kernel fakeKernel(ClKernel SolverContext::*kernel) {
    for (std::size_t k = 0; k < SOLVER_KERNELS.size(); ++k) {
        if (SOLVER_KERNELS[k].field == kernel) return fakeHandle<cl_kernel>(FIRST_FAKE_KERNEL + k);
    }
    return nullptr;
}

ClRecorder::ClRecorder() {
    // Thrown before active changes, and the destructor doesn't run for an object whose constructor
    // threw, so the first recorder stays in charge.
    if (active) throw std::logic_error("one ClRecorder at a time");
    active = this;
    // The fakes never pass through createKernel, so their names are entered here.
    for (const KernelField& k : SOLVER_KERNELS) kernelNames[fakeKernel(k.field)] = k.name;
    // Only the entries assigned here are replaced. Code under test that calls another OpenCL
    // function needs a recording function and a line here as well.
    ClApi& cl = clApi();
    cl.clSetKernelArg = setKernelArg;
    cl.clEnqueueNDRangeKernel = enqueueNDRangeKernel;
    cl.clCreateBuffer = createBuffer;
    cl.clEnqueueReadBuffer = enqueueReadBuffer;
    cl.clEnqueueWriteBuffer = enqueueWriteBuffer;
    cl.clEnqueueFillBuffer = enqueueFillBuffer;
    cl.clFinish = finish;
    cl.clReleaseMemObject = releaseMemObject;
    cl.clGetPlatformIDs = getPlatformIDs;
    cl.clGetDeviceIDs = getDeviceIDs;
    cl.clCreateContext = createContext;
    cl.clCreateCommandQueue = createQueue;
    cl.clCreateProgramWithSource = createProgram;
    cl.clBuildProgram = buildProgram;
    cl.clGetProgramBuildInfo = programBuildInfo;
    cl.clCreateKernel = createKernel;
    cl.clReleaseKernel = releaseObject<cl_kernel>;
    cl.clReleaseProgram = releaseObject<cl_program>;
    cl.clReleaseCommandQueue = releaseObject<cl_command_queue>;
    cl.clReleaseContext = releaseObject<cl_context>;
}

// From here on a new recorder may be made, and the recording functions have nothing to write to.
ClRecorder::~ClRecorder() { active = nullptr; }

// Returns copies, so the result doesn't grow with later launches; it is empty if the kernel was
// never launched.
std::vector<RecordedDispatch> ClRecorder::of(cl_kernel kernel) const {
    std::vector<RecordedDispatch> out;
    for (const RecordedDispatch& d : dispatches) {
        if (d.kernel == kernel) out.push_back(d);
    }
    return out;
}

}  // namespace zarnet::test
