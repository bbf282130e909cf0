#pragma once
// Typed kernel-argument binding and the one dispatch shape of the system, so
// that each pass reads as: bind, dispatch, swap.

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "gpu/cl_api.h"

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

template <class T>
void setArg(cl_kernel kernel, cl_uint index, const T& value) {
    static_assert(isKernelArg<T>, "bind buffers, float, int32_t, uint32_t or float vectors");
    clApi().clSetKernelArg(kernel, index, sizeof(T), &value);
}

// Kernel flags are int parameters: 1 or 0.
inline constexpr int32_t kernelFlag(bool value) { return value ? 1 : 0; }

// Binds args to parameters 0, 1, 2, ... in order.
template <class... Args>
void setArgs(cl_kernel kernel, const Args&... args) {
    cl_uint index = 0;
    (setArg(kernel, index++, args), ...);
}

// Two-dimensional dispatch over gx x gy work-items in 8 x 8 groups; no offset,
// no events. Sizes must be multiples of LOCAL_SIZE.
inline void dispatch2d(cl_command_queue queue, cl_kernel kernel, std::size_t gx, std::size_t gy) {
    const std::size_t global[2] = {gx, gy};
    const std::size_t local[2] = {LOCAL_SIZE, LOCAL_SIZE};
    clApi().clEnqueueNDRangeKernel(queue, kernel, 2, nullptr, global, local, 0, nullptr, nullptr);
}

// Rounds n up to a whole number of work-groups.
inline constexpr std::size_t roundUpToGroup(std::size_t n) {
    return (n + LOCAL_SIZE - 1) / LOCAL_SIZE * LOCAL_SIZE;
}

}  // namespace zarnet
