/*
 * Gives a fuzz target its effect module, control table and input file. prepareEffectModule must
 * run before anything else loads the module, so that the OpenCL variables are already set. The
 * table and the scratch path are built on first use and kept. A failed load, set-up or write ends
 * in fail, which aborts.
 */
#include "fuzz/fuzz_support.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "standin/host.h"

namespace zarnet::fuzz {

void prepareEffectModule() {
    setenv("OCL_ICD_VENDORS", ZARNET_NO_OPENCL_VENDORS, 1);
    setenv("OPENCL_VENDOR_PATH", ZARNET_NO_OPENCL_VENDORS, 1);
    // The handle is dropped because RTLD_NODELETE alone keeps the module mapped; RTLD_NOW makes a
    // missing symbol fail here, not in mid-run.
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

namespace {

// Never destroyed: static destructors run before the removal at exit.
const std::filesystem::path& scratchFile() {
    static const std::filesystem::path* const path = [] {
        std::error_code error;
        const std::filesystem::path dir = std::filesystem::is_directory("/dev/shm", error)
                                              ? std::filesystem::path("/dev/shm")
                                              : std::filesystem::temp_directory_path();
        auto* p = new std::filesystem::path(dir / ("zarnet_fuzz_" + std::to_string(::getpid()) + ".png"));
        // atexit takes a plain function, so the lambda captures nothing and asks scratchFile()
        // again for the path.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove(scratchFile(), ignored);
        });
        return p;
    }();
    return *path;
}

}  // namespace

const std::filesystem::path& writeScratchFile(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& path = scratchFile();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) fail("cannot write " + path.string());
    const bool written = std::fwrite(data, 1, size, file) == size;
    // fclose comes first in the test so that the file is closed even after a short write.
    if (std::fclose(file) != 0 || !written) fail("cannot write " + path.string());
    return path;
}

void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
    std::abort();
}

}  // namespace zarnet::fuzz
