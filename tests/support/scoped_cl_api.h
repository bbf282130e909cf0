#pragma once
// Saves the process-wide OpenCL table and puts it back at scope end, so a
// test can interpose on single entry points. The runtime is loaded first, so
// that a later load (by initialize) finds it loaded and keeps the
// interposed table.

#include "gpu/cl_api.h"

namespace zarnet::test {

class ScopedClApi {
public:
    ScopedClApi() : saved_((loadClApi(), clApi())) {}
    ~ScopedClApi() { clApi() = saved_; }
    ScopedClApi(const ScopedClApi&) = delete;
    ScopedClApi& operator=(const ScopedClApi&) = delete;

    // The table as it was when the scope began (the real runtime, normally).
    const ClApi& original() const { return saved_; }

private:
    ClApi saved_;
};

}  // namespace zarnet::test
