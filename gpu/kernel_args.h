#pragma once
// Typed kernel-argument binding and the one dispatch shape of the system, so
// that each pass reads as: bind, dispatch, swap.

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "gpu/cl_api.h"
#include "gpu/cl_status.h"

namespace zarnet {

// Work-group edge of every dispatch.
inline constexpr std::size_t LOCAL_SIZE = 8;

// Kernel parameters are buffers, 4-byte scalars or float vectors. Anything
// else (bool, size_t, double) would bind the wrong size, so it is refused here.
template <class T>
inline constexpr bool isKernelArg =
    std::is_same_v<T, cl_mem> || std::is_same_v<T, float> || std::is_same_v<T, int32_t> ||
    std::is_same_v<T, uint32_t> || std::is_same_v<T, cl_float2> || std::is_same_v<T, cl_float4> ||
    std::is_same_v<T, cl_int2>;

// Receives one kernel's arguments in parameter order, each under the name
// the program gives that parameter (the tests hold the names against the
// program's own argument info).
class ArgSink {
public:
    virtual void arg(const char* name, std::size_t size, const void* value) = 0;

protected:
    ~ArgSink() = default;
};

template <class T>
void bindArg(ArgSink& sink, const char* name, const T& value) {
    static_assert(isKernelArg<T>, "bind buffers, float, int32_t, uint32_t or float vectors");
    sink.arg(name, sizeof(T), &value);
}

// Sets arguments 0, 1, 2, ... of one kernel in the order they arrive.
class KernelArgSetter final : public ArgSink {
public:
    explicit KernelArgSetter(cl_kernel kernel) : kernel_(kernel) {}
    void arg(const char*, std::size_t size, const void* value) override {
        status_.check(clApi().clSetKernelArg(kernel_, index_++, size, value));
    }
    cl_int status() const { return status_.first(); }

private:
    cl_kernel kernel_;
    cl_uint index_ = 0;
    ClStatus status_;
};

// Kernel flags are int parameters: 1 or 0.
inline constexpr int32_t kernelFlag(bool value) { return value ? 1 : 0; }

// Binds a kernel's argument record (gpu/kernel_bindings.h) through its binding function.
template <class Args>
cl_int setKernelArgs(cl_kernel kernel, const Args& args) {
    KernelArgSetter setter(kernel);
    bindArgs(setter, args);
    return setter.status();
}

// Two-dimensional dispatch over gx x gy work-items in 8 x 8 groups; no offset,
// no events. Sizes must be multiples of LOCAL_SIZE.
inline cl_int dispatch2d(cl_command_queue queue, cl_kernel kernel, std::size_t gx, std::size_t gy) {
    const std::size_t global[2] = {gx, gy};
    const std::size_t local[2] = {LOCAL_SIZE, LOCAL_SIZE};
    return clApi().clEnqueueNDRangeKernel(queue, kernel, 2, nullptr, global, local, 0, nullptr, nullptr);
}

// Bind, then dispatch; the first failing status, or CL_SUCCESS.
template <class Args>
cl_int runKernel(cl_command_queue queue, cl_kernel kernel, std::size_t gx, std::size_t gy, const Args& args) {
    const cl_int bound = setKernelArgs(kernel, args);
    return bound != CL_SUCCESS ? bound : dispatch2d(queue, kernel, gx, gy);
}

// Rounds n up to a whole number of work-groups.
inline constexpr std::size_t roundUpToGroup(std::size_t n) {
    return (n + LOCAL_SIZE - 1) / LOCAL_SIZE * LOCAL_SIZE;
}

}  // namespace zarnet
