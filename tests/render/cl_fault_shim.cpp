// A libOpenCL.so.1 put before the real loader (LD_LIBRARY_PATH) so that the
// render program's module, unchanged, meets a failing device. It forwards
// every entry point to the real loader, except that:
//   ZARNET_SHIM_FAIL=NAME        that entry point fails with ZARNET_SHIM_STATUS
//                                (a number; CL_OUT_OF_RESOURCES when unset)
//   ZARNET_SHIM_FAIL_FROM=TEXT   ... only when called from a loaded file whose
//                                path contains TEXT (the effect module, not the
//                                program's own device check)
//   ZARNET_SHIM_BROKEN_PROGRAM=1 the program gets a kernel the compiler rejects,
//                                so the build fails with the compiler's own log
//   ZARNET_SHIM_LARGEST_BUFFER=N larger buffers fail with
//                                CL_MEM_OBJECT_ALLOCATION_FAILURE (a small device)

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <CL/cl.h>

namespace {

// Opened on the first call and kept for the life of the process, as the static is initialised
// once. RTLD_LOCAL keeps the real loader's symbols, which have the same names as the ones here,
// out of the global scope; they are reached only through this handle.
void* real() {
    static void* lib = ::dlopen(ZARNET_REAL_OPENCL, RTLD_NOW | RTLD_LOCAL);
    return lib;
}

template <class F>
F next(const char* name) {
    // Searching the real loader's handle, rather than the global scope, finds its function and not
    // the one of the same name exported here. The cast is unchecked, so F must be the exact type
    // of the named function.
    return reinterpret_cast<F>(::dlsym(real(), name));
}

// dladdr maps a code address to the loaded file that contains it. The text may match any part of
// that file's path; an address outside every loaded file counts as no match.
bool calledFrom(const void* caller, const char* text) {
    Dl_info info{};
    return ::dladdr(caller, &info) != 0 && info.dli_fname && std::strstr(info.dli_fname, text) != nullptr;
}

// The status the named entry point, called from caller, answers instead of
// running; CL_SUCCESS when it runs.
cl_int injected(const void* caller, const char* name) {
    // The environment is read again on each call, so a change made while the process runs takes
    // effect at the next call. The name must match in full, unlike the caller's path, which needs
    // only to contain its text.
    const char* failing = std::getenv("ZARNET_SHIM_FAIL");
    if (!failing || std::strcmp(failing, name) != 0) return CL_SUCCESS;
    // Without ZARNET_SHIM_FAIL_FROM every caller gets the failure; with it, a caller from another
    // file goes on to the real loader.
    if (const char* from = std::getenv("ZARNET_SHIM_FAIL_FROM"); from && !calledFrom(caller, from)) return CL_SUCCESS;
    const char* status = std::getenv("ZARNET_SHIM_STATUS");
    // The number is an OpenCL status, so "-5" gives CL_OUT_OF_RESOURCES. A value that atoi reads
    // as 0 equals CL_SUCCESS, and the call is then forwarded as usual.
    return status ? cl_int(std::atoi(status)) : CL_OUT_OF_RESOURCES;
}

// Entry points that create an object return a handle and report their status through an optional
// pointer, so a refusal is a null handle, with the status written only when the caller asked for
// it.
template <class Handle>
Handle refused(cl_int status, cl_int* err) {
    if (err) *err = status;
    return nullptr;
}

}  // namespace

// The function's type comes from its declaration in cl.h and its lookup name from the same token,
// so the two can't drift apart: FORWARD(clFinish, q) looks up "clFinish" and calls it with q.
#define FORWARD(NAME, ...) next<decltype(&::NAME)>(#NAME)(__VA_ARGS__)

extern "C" {

CL_API_ENTRY cl_int CL_API_CALL clGetPlatformIDs(cl_uint n, cl_platform_id* p, cl_uint* count) {
    // The return address has to be taken here, in the exported function itself; taken inside
    // injected() it would point into this library and never name the real caller. Any nonzero
    // status returns at once, with the output arguments left unwritten.
    if (const cl_int e = injected(__builtin_return_address(0), "clGetPlatformIDs")) return e;
    return FORWARD(clGetPlatformIDs, n, p, count);
}
// Entry points that only forward never ask injected(), so naming one of them in ZARNET_SHIM_FAIL
// has no effect.
CL_API_ENTRY cl_int CL_API_CALL clGetPlatformInfo(cl_platform_id p, cl_platform_info i, size_t s, void* v,
                                                  size_t* r) {
    return FORWARD(clGetPlatformInfo, p, i, s, v, r);
}
CL_API_ENTRY cl_int CL_API_CALL clGetDeviceIDs(cl_platform_id p, cl_device_type t, cl_uint n, cl_device_id* d,
                                               cl_uint* count) {
    // With ZARNET_SHIM_FAIL_FROM set, one caller can be refused its devices here while another in
    // the same process still gets them.
    if (const cl_int e = injected(__builtin_return_address(0), "clGetDeviceIDs")) return e;
    return FORWARD(clGetDeviceIDs, p, t, n, d, count);
}
CL_API_ENTRY cl_int CL_API_CALL clGetDeviceInfo(cl_device_id d, cl_device_info i, size_t s, void* v, size_t* r) {
    return FORWARD(clGetDeviceInfo, d, i, s, v, r);
}
CL_API_ENTRY cl_context CL_API_CALL clCreateContext(const cl_context_properties* props, cl_uint n,
                                                    const cl_device_id* d,
                                                    void(CL_CALLBACK* notify)(const char*, const void*, size_t,
                                                                              void*),
                                                    void* user, cl_int* err) {
    // The real loader is not called on a refusal, so no context exists to be released and notify
    // is never registered.
    if (const cl_int e = injected(__builtin_return_address(0), "clCreateContext")) return refused<cl_context>(e, err);
    return FORWARD(clCreateContext, props, n, d, notify, user, err);
}
CL_API_ENTRY cl_command_queue CL_API_CALL clCreateCommandQueue(cl_context c, cl_device_id d,
                                                               cl_command_queue_properties p, cl_int* err) {
    if (const cl_int e = injected(__builtin_return_address(0), "clCreateCommandQueue")) return refused<cl_command_queue>(e, err);
    return FORWARD(clCreateCommandQueue, c, d, p, err);
}
CL_API_ENTRY cl_program CL_API_CALL clCreateProgramWithSource(cl_context c, cl_uint n, const char** s,
                                                              const size_t* l, cl_int* err) {
    if (const cl_int e = injected(__builtin_return_address(0), "clCreateProgramWithSource")) return refused<cl_program>(e, err);
    // Only the variable's presence counts, not its value: setting it to 0 also adds the broken
    // kernel.
    if (!std::getenv("ZARNET_SHIM_BROKEN_PROGRAM")) return FORWARD(clCreateProgramWithSource, c, n, s, l, err);
    // The leading newline starts the kernel on a line of its own, so a last section that ends in a
    // line comment or a directive without a newline can't swallow it. The undeclared name is what
    // the compiler rejects.
    static const char BROKEN[] = "\n__kernel void zarnet_broken(__global float* a) { a[0] = undeclared_value; }\n";
    // The caller's array can't be extended in place, so its pointers are copied and one more is
    // added; the source text itself is not copied.
    std::vector<const char*> sections(s, s + n);
    std::vector<size_t> lengths;
    // A null length array means that every section is zero-terminated. Once a section is added
    // each needs an entry of its own, so the lengths are measured in that case and otherwise taken
    // over as given.
    for (cl_uint i = 0; i < n; ++i) lengths.push_back(l ? l[i] : std::strlen(s[i]));
    sections.push_back(BROKEN);
    // sizeof counts the terminating zero of the literal, which is not part of the source.
    lengths.push_back(sizeof BROKEN - 1);
    // Creating the program does not compile it, so this call can succeed and the error appears
    // only at clBuildProgram.
    return FORWARD(clCreateProgramWithSource, c, n + 1, sections.data(), lengths.data(), err);
}
CL_API_ENTRY cl_int CL_API_CALL clBuildProgram(cl_program p, cl_uint n, const cl_device_id* d, const char* o,
                                               void(CL_CALLBACK* notify)(cl_program, void*), void* user) {
    // A status injected here returns before the compiler runs, so no compile error stands behind
    // it. A build that fails with a real log needs ZARNET_SHIM_BROKEN_PROGRAM instead.
    if (const cl_int e = injected(__builtin_return_address(0), "clBuildProgram")) return e;
    return FORWARD(clBuildProgram, p, n, d, o, notify, user);
}
// Forwarded as it is, so the log the caller reads for a broken program is the compiler's own text.
CL_API_ENTRY cl_int CL_API_CALL clGetProgramBuildInfo(cl_program p, cl_device_id d, cl_program_build_info i,
                                                      size_t s, void* v, size_t* r) {
    return FORWARD(clGetProgramBuildInfo, p, d, i, s, v, r);
}
CL_API_ENTRY cl_kernel CL_API_CALL clCreateKernel(cl_program p, const char* name, cl_int* err) {
    // The name compared is that of the entry point, not of the kernel, so the failure applies to
    // every kernel the matching caller asks for.
    if (const cl_int e = injected(__builtin_return_address(0), "clCreateKernel")) return refused<cl_kernel>(e, err);
    return FORWARD(clCreateKernel, p, name, err);
}
CL_API_ENTRY cl_mem CL_API_CALL clCreateBuffer(cl_context c, cl_mem_flags f, size_t size, void* host, cl_int* err) {
    if (const cl_int e = injected(__builtin_return_address(0), "clCreateBuffer")) return refused<cl_mem>(e, err);
    // The limit is in bytes, read as a decimal number, and holds for each buffer on its own, not
    // for their sum: with 1000, a buffer of 1000 bytes is created and one of 1001 is refused. It
    // applies to every caller, as ZARNET_SHIM_FAIL_FROM is read only in injected().
    const char* largest = std::getenv("ZARNET_SHIM_LARGEST_BUFFER");
    if (largest && size > std::strtoull(largest, nullptr, 10))
        return refused<cl_mem>(CL_MEM_OBJECT_ALLOCATION_FAILURE, err);
    return FORWARD(clCreateBuffer, c, f, size, host, err);
}
CL_API_ENTRY cl_int CL_API_CALL clSetKernelArg(cl_kernel k, cl_uint i, size_t s, const void* v) {
    return FORWARD(clSetKernelArg, k, i, s, v);
}
CL_API_ENTRY cl_int CL_API_CALL clEnqueueNDRangeKernel(cl_command_queue q, cl_kernel k, cl_uint dims,
                                                       const size_t* offset, const size_t* global,
                                                       const size_t* local, cl_uint n, const cl_event* wait,
                                                       cl_event* ev) {
    return FORWARD(clEnqueueNDRangeKernel, q, k, dims, offset, global, local, n, wait, ev);
}
CL_API_ENTRY cl_int CL_API_CALL clEnqueueReadBuffer(cl_command_queue q, cl_mem b, cl_bool blocking, size_t offset,
                                                    size_t size, void* host, cl_uint n, const cl_event* wait,
                                                    cl_event* ev) {
    return FORWARD(clEnqueueReadBuffer, q, b, blocking, offset, size, host, n, wait, ev);
}
CL_API_ENTRY cl_int CL_API_CALL clEnqueueWriteBuffer(cl_command_queue q, cl_mem b, cl_bool blocking, size_t offset,
                                                     size_t size, const void* host, cl_uint n, const cl_event* wait,
                                                     cl_event* ev) {
    // On an injected failure nothing is queued and ev is not written, so the caller has no event
    // to wait for or release. Of the entry points that enqueue work, this is the only one that can
    // be made to fail.
    if (const cl_int e = injected(__builtin_return_address(0), "clEnqueueWriteBuffer")) return e;
    return FORWARD(clEnqueueWriteBuffer, q, b, blocking, offset, size, host, n, wait, ev);
}
CL_API_ENTRY cl_int CL_API_CALL clEnqueueFillBuffer(cl_command_queue q, cl_mem b, const void* pattern,
                                                    size_t patternSize, size_t offset, size_t size, cl_uint n,
                                                    const cl_event* wait, cl_event* ev) {
    return FORWARD(clEnqueueFillBuffer, q, b, pattern, patternSize, offset, size, n, wait, ev);
}
CL_API_ENTRY cl_int CL_API_CALL clFinish(cl_command_queue q) { return FORWARD(clFinish, q); }
// The handles given out are the real loader's own, never wrapped, so releases pass straight
// through and nothing has to be tracked here.
CL_API_ENTRY cl_int CL_API_CALL clReleaseMemObject(cl_mem m) { return FORWARD(clReleaseMemObject, m); }
CL_API_ENTRY cl_int CL_API_CALL clReleaseKernel(cl_kernel k) { return FORWARD(clReleaseKernel, k); }
CL_API_ENTRY cl_int CL_API_CALL clReleaseProgram(cl_program p) { return FORWARD(clReleaseProgram, p); }
CL_API_ENTRY cl_int CL_API_CALL clReleaseCommandQueue(cl_command_queue q) { return FORWARD(clReleaseCommandQueue, q); }
CL_API_ENTRY cl_int CL_API_CALL clReleaseContext(cl_context c) { return FORWARD(clReleaseContext, c); }
CL_API_ENTRY cl_int CL_API_CALL clGetMemObjectInfo(cl_mem m, cl_mem_info i, size_t s, void* v, size_t* r) {
    return FORWARD(clGetMemObjectInfo, m, i, s, v, r);
}

// The rest of what the program's video libraries link against: they load
// this library too, and bind these when they load.
CL_API_ENTRY cl_mem CL_API_CALL clCreateImage(cl_context c, cl_mem_flags f, const cl_image_format* fmt,
                                              const cl_image_desc* d, void* host, cl_int* err) {
    // ZARNET_SHIM_LARGEST_BUFFER is not consulted for images; it limits clCreateBuffer alone.
    return FORWARD(clCreateImage, c, f, fmt, d, host, err);
}
CL_API_ENTRY void* CL_API_CALL clEnqueueMapImage(cl_command_queue q, cl_mem m, cl_bool b, cl_map_flags f,
                                                 const size_t* o, const size_t* r, size_t* rp, size_t* sp, cl_uint n,
                                                 const cl_event* w, cl_event* e, cl_int* err) {
    return FORWARD(clEnqueueMapImage, q, m, b, f, o, r, rp, sp, n, w, e, err);
}
CL_API_ENTRY cl_int CL_API_CALL clEnqueueReadImage(cl_command_queue q, cl_mem m, cl_bool b, const size_t* o,
                                                   const size_t* r, size_t rp, size_t sp, void* p, cl_uint n,
                                                   const cl_event* w, cl_event* e) {
    return FORWARD(clEnqueueReadImage, q, m, b, o, r, rp, sp, p, n, w, e);
}
CL_API_ENTRY cl_int CL_API_CALL clEnqueueWriteImage(cl_command_queue q, cl_mem m, cl_bool b, const size_t* o,
                                                    const size_t* r, size_t rp, size_t sp, const void* p, cl_uint n,
                                                    const cl_event* w, cl_event* e) {
    return FORWARD(clEnqueueWriteImage, q, m, b, o, r, rp, sp, p, n, w, e);
}
CL_API_ENTRY cl_int CL_API_CALL clEnqueueUnmapMemObject(cl_command_queue q, cl_mem m, void* p, cl_uint n,
                                                        const cl_event* w, cl_event* e) {
    return FORWARD(clEnqueueUnmapMemObject, q, m, p, n, w, e);
}
CL_API_ENTRY cl_int CL_API_CALL clGetContextInfo(cl_context c, cl_context_info i, size_t s, void* v, size_t* r) {
    return FORWARD(clGetContextInfo, c, i, s, v, r);
}
CL_API_ENTRY void* CL_API_CALL clGetExtensionFunctionAddressForPlatform(cl_platform_id p, const char* name) {
    // The address returned comes from the real loader, so calls made through it go there directly
    // and no longer pass through this library.
    return FORWARD(clGetExtensionFunctionAddressForPlatform, p, name);
}
CL_API_ENTRY cl_int CL_API_CALL clGetSupportedImageFormats(cl_context c, cl_mem_flags f, cl_mem_object_type t,
                                                           cl_uint n, cl_image_format* fmt, cl_uint* count) {
    return FORWARD(clGetSupportedImageFormats, c, f, t, n, fmt, count);
}
CL_API_ENTRY cl_int CL_API_CALL clReleaseEvent(cl_event e) { return FORWARD(clReleaseEvent, e); }
CL_API_ENTRY cl_int CL_API_CALL clRetainCommandQueue(cl_command_queue q) { return FORWARD(clRetainCommandQueue, q); }
CL_API_ENTRY cl_int CL_API_CALL clWaitForEvents(cl_uint n, const cl_event* e) { return FORWARD(clWaitForEvents, n, e); }

}  // extern "C"
