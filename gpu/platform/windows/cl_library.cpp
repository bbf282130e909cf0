#include <windows.h>

#include "gpu/cl_library.h"

namespace zarnet {

// Installed with the GPU driver into the system folder.
const char* const OPENCL_LIBRARY = "OpenCL.dll";

void* openLibrary(const char* name) { return reinterpret_cast<void*>(LoadLibraryA(name)); }

void* findSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace zarnet
