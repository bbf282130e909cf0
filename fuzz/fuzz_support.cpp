#include "fuzz/fuzz_support.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "standin/host.h"

namespace zarnet::fuzz {

void prepareEffectModule() {
    // The final 1 overwrites a value the environment already holds.
    setenv("OCL_ICD_VENDORS", ZARNET_NO_OPENCL_VENDORS, 1);
    setenv("OPENCL_VENDOR_PATH", ZARNET_NO_OPENCL_VENDORS, 1);
    if (dlopen(ZARNET_EFFECT_MODULE, RTLD_NOW | RTLD_NODELETE) == nullptr) fail(dlerror());
}

std::string effectModulePath() { return ZARNET_EFFECT_MODULE; }

const ParamTable& effectParams() {
    static const ParamTable table = [] {
        standin::Host host(effectModulePath());
        if (host.globalSetup().err != PF_Err_NONE || host.paramsSetup().err != PF_Err_NONE)
            fail("the effect module did not set up");
        return paramTableFromDeclared(host.params());
    }();
    return table;
}

void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
    std::abort();
}

}  // namespace zarnet::fuzz
