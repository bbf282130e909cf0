/*
 * Loads OpenCL at run time through the POSIX loader.
 */
#include <dlfcn.h>

#include "gpu/cl_library.h"

namespace zarnet {

const char* const OPENCL_LIBRARY = "libOpenCL.so.1";

// RTLD_NOW makes unresolved symbols fail here, as null, not mid-call.
void* openLibrary(const char* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

void* findSymbol(void* library, const char* name) { return dlsym(library, name); }

void closeLibrary(void* library) { dlclose(library); }

}  // namespace zarnet
