#pragma once
// The host's basic suite: suites are acquired and released by name and version.

#include <stddef.h>
#include <stdint.h>

#include "A.h"

typedef int32_t SPErr;

enum { kSPNoError = 0 };

#define kSPBasicSuite "SP Basic Suite"
#define kSPBasicSuiteVersion 4

// IsEqual answers a boolean whose size differs between the host's platforms
// (4 bytes on Windows, 1 on macOS); nothing here calls it, so it is declared
// by its place alone.
typedef struct SPBasicSuite {
    SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, int32_t version);
    A_UncalledProc IsEqual;
    SPErr (*AllocateBlock)(size_t size, void** block);
    SPErr (*FreeBlock)(void* block);
    SPErr (*ReallocateBlock)(void* block, size_t newSize, void** newblock);
    SPErr (*Undefined)(void);
} SPBasicSuite;
