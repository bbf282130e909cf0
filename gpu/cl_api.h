#pragma once
// The OpenCL entry points the system uses, resolved by name from the runtime
// library at run time so that the effect loads on machines without OpenCL.

#include <CL/cl.h>

#include "gpu/cl_library.h"

namespace zarnet {

struct ClApi {
    decltype(&::clGetPlatformIDs) clGetPlatformIDs = nullptr;
    decltype(&::clGetDeviceIDs) clGetDeviceIDs = nullptr;
    decltype(&::clCreateContext) clCreateContext = nullptr;
    decltype(&::clCreateCommandQueue) clCreateCommandQueue = nullptr;
    decltype(&::clCreateProgramWithSource) clCreateProgramWithSource = nullptr;
    decltype(&::clBuildProgram) clBuildProgram = nullptr;
    decltype(&::clCreateKernel) clCreateKernel = nullptr;
    decltype(&::clCreateBuffer) clCreateBuffer = nullptr;
    decltype(&::clSetKernelArg) clSetKernelArg = nullptr;
    decltype(&::clEnqueueNDRangeKernel) clEnqueueNDRangeKernel = nullptr;
    decltype(&::clEnqueueReadBuffer) clEnqueueReadBuffer = nullptr;
    decltype(&::clEnqueueWriteBuffer) clEnqueueWriteBuffer = nullptr;
    decltype(&::clEnqueueFillBuffer) clEnqueueFillBuffer = nullptr;
    decltype(&::clFinish) clFinish = nullptr;
    decltype(&::clReleaseMemObject) clReleaseMemObject = nullptr;
    decltype(&::clReleaseKernel) clReleaseKernel = nullptr;
    decltype(&::clReleaseProgram) clReleaseProgram = nullptr;
    decltype(&::clReleaseCommandQueue) clReleaseCommandQueue = nullptr;
    decltype(&::clReleaseContext) clReleaseContext = nullptr;
    decltype(&::clGetProgramBuildInfo) clGetProgramBuildInfo = nullptr;
    decltype(&::clGetDeviceInfo) clGetDeviceInfo = nullptr;
    decltype(&::clGetMemObjectInfo) clGetMemObjectInfo = nullptr;
};

// Loads OPENCL_LIBRARY once; later calls return true at once. False when the
// library or any entry point is missing. The library is never unloaded.
bool loadClApi();

// As loadClApi, from another library. A library other than the one the table
// came from is loaded afresh and replaces the table only when it resolves fully.
bool loadClApi(const char* library);

// The process-wide table. Mutable so that tests can interpose on single calls.
ClApi& clApi();

}  // namespace zarnet
