#pragma once
// Loading the OpenCL runtime by name: the one thing about the runtime that
// differs between operating systems. One implementation per platform
// (gpu/platform/<platform>/cl_library.cpp), chosen by the build.

namespace zarnet {

// The runtime library's name on this platform: the ICD loader, which finds
// the installed platforms (vendors) itself.
extern const char* const OPENCL_LIBRARY;

// The loaded library, or null when it cannot be loaded.
void* openLibrary(const char* name);
// The named entry point, or null when the library has none.
void* findSymbol(void* library, const char* name);
void closeLibrary(void* library);

}  // namespace zarnet
