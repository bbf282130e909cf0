#pragma once
// Owners of OpenCL objects: each releases its object when it goes (through
// the loaded entry points) and moves but never copies, so no object is
// released twice or forgotten.

#include <CL/cl.h>

#include <utility>

#include "gpu/cl_api.h"

namespace zarnet {

// The release call of each object type the system owns.
inline cl_int releaseClObject(cl_context h) { return clApi().clReleaseContext(h); }
inline cl_int releaseClObject(cl_command_queue h) { return clApi().clReleaseCommandQueue(h); }
inline cl_int releaseClObject(cl_program h) { return clApi().clReleaseProgram(h); }
inline cl_int releaseClObject(cl_kernel h) { return clApi().clReleaseKernel(h); }
inline cl_int releaseClObject(cl_mem h) { return clApi().clReleaseMemObject(h); }

template <class Handle>
class ClHandle {
public:
    ClHandle() = default;
    // Takes over an object just made (or null).
    explicit ClHandle(Handle handle) noexcept : handle_(handle) {}
    ClHandle(ClHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    ClHandle& operator=(ClHandle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    ClHandle(const ClHandle&) = delete;
    ClHandle& operator=(const ClHandle&) = delete;
    // The status of a release that happens here cannot be reported: a caller
    // that can report it calls reset.
    ~ClHandle() { reset(); }

    // The handle for OpenCL calls; the object stays owned here.
    Handle get() const noexcept { return handle_; }
    operator Handle() const noexcept { return handle_; }

    // Releases the object now: CL_SUCCESS when there was none, else the release's status.
    cl_int reset() noexcept {
        const Handle handle = std::exchange(handle_, nullptr);
        return handle ? releaseClObject(handle) : CL_SUCCESS;
    }

private:
    Handle handle_ = nullptr;
};

using ClContext = ClHandle<cl_context>;
using ClQueue = ClHandle<cl_command_queue>;
using ClProgram = ClHandle<cl_program>;
using ClKernel = ClHandle<cl_kernel>;
using ClBuffer = ClHandle<cl_mem>;

}  // namespace zarnet
