/*
 * Fills one process-wide table of OpenCL function pointers by looking up each name in a library
 * opened at run time. A load resolves into a local table and replaces the shared one only when
 * every name was found, so a failed load leaves the earlier table and its library name in force.
 * Calls through clApi need a successful load first, since the pointers start out null.
 */
#include "gpu/cl_api.h"

#include <string>

#include "gpu/cl_library.h"

namespace zarnet {

namespace {

ClApi table;
std::string loadedLibrary;  // empty until a library resolved fully

// Fn is deduced from the field passed in and the cast checks nothing, so a name paired with the
// wrong field would be called through the wrong signature. A missing name leaves out untouched.
template <class Fn>
bool resolve(void* library, const char* name, Fn& out) {
    void* symbol = findSymbol(library, name);
    if (!symbol) return false;
    out = reinterpret_cast<Fn>(symbol);
    return true;
}

// Resolution order is the table order; it stops at the first missing name.
bool resolveAll(void* lib, ClApi& api) {
    return resolve(lib, "clGetPlatformIDs", api.clGetPlatformIDs) &&
           resolve(lib, "clGetDeviceIDs", api.clGetDeviceIDs) &&
           resolve(lib, "clCreateContext", api.clCreateContext) &&
           resolve(lib, "clCreateCommandQueue", api.clCreateCommandQueue) &&
           resolve(lib, "clCreateProgramWithSource", api.clCreateProgramWithSource) &&
           resolve(lib, "clBuildProgram", api.clBuildProgram) &&
           resolve(lib, "clCreateKernel", api.clCreateKernel) &&
           resolve(lib, "clCreateBuffer", api.clCreateBuffer) &&
           resolve(lib, "clSetKernelArg", api.clSetKernelArg) &&
           resolve(lib, "clEnqueueNDRangeKernel", api.clEnqueueNDRangeKernel) &&
           resolve(lib, "clEnqueueReadBuffer", api.clEnqueueReadBuffer) &&
           resolve(lib, "clEnqueueWriteBuffer", api.clEnqueueWriteBuffer) &&
           resolve(lib, "clEnqueueFillBuffer", api.clEnqueueFillBuffer) &&
           resolve(lib, "clFinish", api.clFinish) &&
           resolve(lib, "clReleaseMemObject", api.clReleaseMemObject) &&
           resolve(lib, "clReleaseKernel", api.clReleaseKernel) &&
           resolve(lib, "clReleaseProgram", api.clReleaseProgram) &&
           resolve(lib, "clReleaseCommandQueue", api.clReleaseCommandQueue) &&
           resolve(lib, "clReleaseContext", api.clReleaseContext) &&
           resolve(lib, "clGetProgramBuildInfo", api.clGetProgramBuildInfo) &&
           resolve(lib, "clGetDeviceInfo", api.clGetDeviceInfo) &&
           resolve(lib, "clGetMemObjectInfo", api.clGetMemObjectInfo);
}

}  // namespace

bool loadClApi() { return loadClApi(OPENCL_LIBRARY); }

bool loadClApi(const char* library) {
    if (!library) return false;
    // Libraries are told apart by name alone: the same one under another name is opened and
    // resolved again.
    if (!loadedLibrary.empty() && loadedLibrary == library) return true;
    // Kept loaded for the life of the process: the table points into it.
    void* handle = openLibrary(library);
    if (!handle) return false;
    ClApi resolved;
    if (!resolveAll(handle, resolved)) {
        closeLibrary(handle);  // nothing points into a library that did not resolve
        return false;
    }
    table = resolved;
    loadedLibrary = library;
    return true;
}

// Returned by reference, so a later load of another library also changes what earlier callers
// hold.
ClApi& clApi() { return table; }

}  // namespace zarnet
