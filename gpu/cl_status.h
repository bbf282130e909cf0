#pragma once
// The one way OpenCL results are checked: the first failing status of a run
// of calls is kept, so a pass, a simulation or a frame reports the call that
// went wrong first.

#include <CL/cl.h>

namespace zarnet {

class ClStatus {
public:
    // Keeps status when it is the first failure; true when it is CL_SUCCESS.
    bool check(cl_int status) {
        if (status != CL_SUCCESS && first_ == CL_SUCCESS) first_ = status;
        return status == CL_SUCCESS;
    }
    bool ok() const { return first_ == CL_SUCCESS; }
    cl_int first() const { return first_; }

private:
    cl_int first_ = CL_SUCCESS;
};

}  // namespace zarnet
