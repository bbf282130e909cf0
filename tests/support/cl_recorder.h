#pragma once
// Stands in for the OpenCL runtime and records what the host asks of it:
// argument bindings, dispatches (with the arguments bound at that moment,
// read by the kernel's parameter names), buffer creation, reads, writes,
// fills, waits and releases; and the set-up calls (platform, device,
// context, queue, program, build, kernels), so that
// SolverContext::initializeWith runs on it. Nothing runs, so any non-null
// value serves as a handle (see fakeHandle).

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/solver_context.h"
#include "tests/support/kernel_parameters.h"
#include "tests/support/scoped_cl_api.h"

namespace zarnet::test {

// A distinct non-null handle of any OpenCL type, never dereferenced.
template <class Handle>
Handle fakeHandle(std::uintptr_t n) {
    return reinterpret_cast<Handle>(0x1000 + n * 0x10);
}

struct RecordedArg {
    std::vector<unsigned char> bytes;  // empty when the index was never bound

    template <class T>
    T as() const {
        T value{};
        if (bytes.size() == sizeof(T)) std::memcpy(&value, bytes.data(), sizeof(T));
        return value;
    }
};

struct RecordedDispatch {
    cl_command_queue queue = nullptr;
    cl_kernel kernel = nullptr;
    std::string kernelName;  // as the kernel was created; empty for a handle the recorder never saw made
    cl_uint dims = 0;
    bool hasOffset = false;
    std::size_t global[2] = {};
    std::size_t local[2] = {};
    std::vector<RecordedArg> args;  // by index, as bound when enqueued

    // The argument bound to the kernel's parameter of that name, by the
    // program's own declaration (T{} when that index was never bound or was
    // bound with another size). Throws std::out_of_range for a name the
    // kernel does not declare.
    template <class T>
    T arg(std::string_view parameter) const {
        const std::size_t index = kernelParameterIndex(kernelName, parameter);
        return index < args.size() ? args[index].as<T>() : T{};
    }
    std::size_t argSize(std::string_view parameter) const {
        const std::size_t index = kernelParameterIndex(kernelName, parameter);
        return index < args.size() ? args[index].bytes.size() : 0;
    }
};

struct RecordedTransfer {
    cl_mem buffer = nullptr;
    bool blocking = false;
    std::size_t offset = 0;
    std::size_t bytes = 0;
    const void* host = nullptr;
};

struct RecordedFill {
    cl_mem buffer = nullptr;
    std::size_t offset = 0;
    std::size_t bytes = 0;
    std::vector<unsigned char> pattern;
};

struct RecordedBuffer {
    cl_mem handle = nullptr;
    cl_mem_flags flags = 0;
    std::size_t bytes = 0;
    void* host = nullptr;
};

// The calls a frame or a set-up makes that a test can make fail.
enum class ClCall {
    setArg, launch, write, fill, read, finish, createBuffer,
    platforms, devices, createContext, createQueue, createProgram, build, createKernel,
    count
};

// A ready context whose every handle is a distinct fake, for driving the
// step and the render dispatch against a ClRecorder; as initialize leaves
// it, its fine pair is Standard's. The same fakes each time. It releases its
// fakes when it goes, so it must go while its ClRecorder is there.
SolverContext fakeReadyContext();

// The fake handle fakeReadyContext gives that kernel, without making a context.
cl_kernel fakeKernel(ClKernel SolverContext::*kernel);

class ClRecorder {
public:
    ClRecorder();  // installs itself as the runtime
    ~ClRecorder();
    ClRecorder(const ClRecorder&) = delete;
    ClRecorder& operator=(const ClRecorder&) = delete;

    std::vector<RecordedDispatch> dispatches;
    std::vector<RecordedBuffer> createdBuffers;
    std::vector<RecordedTransfer> reads;
    std::vector<RecordedTransfer> writes;
    std::vector<RecordedFill> fills;
    std::vector<cl_mem> releasedBuffers;
    int finishes = 0;
    // Error code clCreateBuffer reports; CL_SUCCESS hands out fake handles.
    cl_int createBufferError = CL_SUCCESS;
    // A device with little memory: larger buffers fail with
    // CL_MEM_OBJECT_ALLOCATION_FAILURE.
    std::size_t largestBuffer = SIZE_MAX;
    // Error code clFinish reports.
    cl_int finishError = CL_SUCCESS;
    // Status clEnqueueFillBuffer reports (the fill is recorded either way).
    cl_int fillError = CL_SUCCESS;
    // Set-up: no platform (CL_PLATFORM_NOT_FOUND_KHR, as the ICD loader
    // answers), or a platform without devices (CL_DEVICE_NOT_FOUND).
    bool noPlatform = false;
    bool noDevice = false;
    // The compiler's messages clGetProgramBuildInfo hands out.
    std::string buildLog = "<source>:7:3: error: use of undeclared identifier 'q'\n  q = 1;\n  ^\n1 error generated.";
    // Set-up objects other than buffers (context, queue, program, kernels).
    std::vector<const void*> madeObjects;
    std::vector<const void*> releasedObjects;

    // Makes call number n (from 0) of that kind fail with error and do
    // nothing else; calls of every kind are counted in calls.
    void failCall(ClCall call, int n, cl_int error) {
        failing_ = call;
        failAt_ = n;
        failError_ = error;
    }
    int calls[int(ClCall::count)] = {};
    // Internal: counts the call and says how it ends.
    cl_int outcome(ClCall call) {
        const int n = calls[int(call)]++;
        return call == failing_ && n == failAt_ ? failError_ : CL_SUCCESS;
    }

    // Dispatches of one kernel, in queue order.
    std::vector<RecordedDispatch> of(cl_kernel kernel) const;

    // Internal: the state bound to each kernel so far.
    std::map<cl_kernel, std::vector<RecordedArg>> bound;
    // Internal: each kernel's name, from clCreateKernel and, for the fakes of
    // fakeReadyContext, from the context's kernel table.
    std::map<cl_kernel, std::string> kernelNames;

private:
    ScopedClApi restore_;
    ClCall failing_ = ClCall::count;
    int failAt_ = -1;
    cl_int failError_ = CL_SUCCESS;
};

}  // namespace zarnet::test
