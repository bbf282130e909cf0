// The binding functions against the program itself: built with
// -cl-kernel-arg-info, each of the 17 kernels says what it declares, and its
// binding function must hand over every argument under that name and size,
// in that order. The tests' own reading of the parameter names from the
// program text (tests/support/kernel_parameters.h), by which the recorded
// dispatches are read, is held to the same declarations.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstddef>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "gpu/cl_setup.h"
#include "gpu/kernel_bindings.h"
#include "gpu/solver_context.h"
#include "tests/support/cl_fixture.h"
#include "tests/support/kernel_parameters.h"

namespace zarnet::test {
namespace {

// One argument reduced to what can be compared from both sides. Its position in a vector of these
// stands for the argument index, so comparing two vectors also checks count and order.
struct Arg {
    std::string name;
    std::size_t size;
    bool operator==(const Arg&) const = default;
    // GoogleTest finds this by argument-dependent lookup, so a failed comparison prints readable
    // names and sizes.
    friend void PrintTo(const Arg& a, std::ostream* os) { *os << a.name << " (" << a.size << " bytes)"; }
};

// Records what a binding function hands over, instead of binding it.
class CapturingSink final : public ArgSink {
public:
    // The value pointer is ignored, which lets the binding functions run on empty argument
    // structs. Appending keeps the order of the calls.
    void arg(const char* name, std::size_t size, const void*) override { args.push_back({name, size}); }
    std::vector<Arg> args;
};

// Value-initialises the struct and lets its type pick the binding function. Each instantiation is
// a plain function without parameters, so its address fits the table below.
template <class Args>
std::vector<Arg> boundBy() {
    CapturingSink sink;
    bindArgs(sink, Args{});
    return sink.args;
}

struct Binding {
    const char* kernel;
    std::vector<Arg> (*bound)();
};

// Pairs each kernel name with its argument struct by hand. The order of rows is free, but a kernel
// added to SOLVER_KERNELS needs a row here or the first test fails.
const Binding BINDINGS[] = {
    {"zarnet_inject", boundBy<InjectArgs>},
    {"zarnet_advect", boundBy<AdvectArgs>},
    {"zarnet_divergence", boundBy<DivergenceArgs>},
    {"zarnet_pressure", boundBy<PressureArgs>},
    {"zarnet_gradient_sub", boundBy<GradientSubArgs>},
    {"zarnet_render", boundBy<RenderArgs>},
    {"zarnet_curl", boundBy<CurlArgs>},
    {"zarnet_vorticity", boundBy<VorticityArgs>},
    {"zarnet_turbulence", boundBy<TurbulenceArgs>},
    {"zarnet_turbulence_lattice", boundBy<TurbulenceLatticeArgs>},
    {"zarnet_advect_dye", boundBy<AdvectDyeArgs>},
    {"zarnet_advect_age", boundBy<AdvectAgeArgs>},
    {"zarnet_blur_age", boundBy<BlurAgeArgs>},
    {"zarnet_reset_age_at_source", boundBy<ResetAgeArgs>},
    {"bloom_extract_h_blur", boundBy<BloomExtractArgs>},
    {"bloom_v_blur", boundBy<BloomBlurArgs>},
    {"zarnet_inject_hires", boundBy<InjectHiresArgs>},
};

// The argument-info queries, which the effect itself never makes.
struct ArgInfoApi {
    // decltype only takes the type from the OpenCL header; the operand is not evaluated, so this
    // adds no link dependency on the function.
    decltype(&::clGetKernelInfo) getKernelInfo = nullptr;
    decltype(&::clGetKernelArgInfo) getKernelArgInfo = nullptr;
};
ArgInfoApi argInfoApi() {
    ArgInfoApi api;
    // The library handle stays open because the returned pointers lead into it. If the library or
    // a symbol is not found, the pointer stays null and SetUp stops on it.
    if (void* lib = dlopen(OPENCL_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
        api.getKernelInfo = reinterpret_cast<decltype(api.getKernelInfo)>(dlsym(lib, "clGetKernelInfo"));
        api.getKernelArgInfo = reinterpret_cast<decltype(api.getKernelArgInfo)>(dlsym(lib, "clGetKernelArgInfo"));
    }
    return api;
}

// The size the host must bind for a declared parameter: a handle for any
// buffer, else the scalar type's own size (0 for a type the system never binds).
std::size_t declaredSize(cl_kernel_arg_address_qualifier address, const std::string& type) {
    // The address space is tested before the type name: a global float4 pointer is bound as a
    // cl_mem handle, not as 16 bytes.
    if (address == CL_KERNEL_ARG_ADDRESS_GLOBAL || address == CL_KERNEL_ARG_ADDRESS_CONSTANT) return sizeof(cl_mem);
    if (type == "float" || type == "int" || type == "uint") return 4;
    if (type == "float2") return 8;
    if (type == "float4") return 16;
    // An unlisted type then differs from any binding with a nonzero size, so it shows up as a
    // mismatch.
    return 0;
}

std::vector<Arg> declaredBy(const ArgInfoApi& api, cl_kernel kernel) {
    // Starts at zero so that a failed count query yields an empty list. The checks here are
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    cl_uint count = 0;
    EXPECT_EQ(api.getKernelInfo(kernel, CL_KERNEL_NUM_ARGS, sizeof count, &count, nullptr), CL_SUCCESS);
    std::vector<Arg> args;
    for (cl_uint i = 0; i < count; ++i) {
        // Zero-filled, so a failed query leaves an empty string. A name that does not fit with its
        // terminator makes the query return an error, which the check reports.
        char name[128] = {};
        char type[128] = {};
        cl_kernel_arg_address_qualifier address = 0;
        EXPECT_EQ(api.getKernelArgInfo(kernel, i, CL_KERNEL_ARG_NAME, sizeof name, name, nullptr), CL_SUCCESS);
        EXPECT_EQ(api.getKernelArgInfo(kernel, i, CL_KERNEL_ARG_TYPE_NAME, sizeof type, type, nullptr), CL_SUCCESS);
        EXPECT_EQ(api.getKernelArgInfo(kernel, i, CL_KERNEL_ARG_ADDRESS_QUALIFIER, sizeof address, &address,
                                       nullptr),
                  CL_SUCCESS);
        args.push_back({name, declaredSize(address, type)});
    }
    return args;
}

// The product program built with argument info, on the test device.
class KernelBindings : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, hence its null check on
    // the program.
    void SetUp() override {
        std::string why;
        ClDevice* dev = programDevice(&why);
        ASSERT_NE(dev, nullptr) << why;
        ASSERT_TRUE(api.getKernelInfo && api.getKernelArgInfo);
        const ClProgramSource source = productProgram();
        cl_int err = CL_SUCCESS;
        program = cl.clCreateProgramWithSource(dev->context, cl_uint(source.count),
                                               const_cast<const char**>(source.sections), source.lengths, &err);
        ASSERT_EQ(err, CL_SUCCESS);
        // The product's own options are kept and only this flag is added. Without it the runtime
        // may answer the argument queries with "not available".
        const std::string options = std::string(programBuildOptions().data()) + " -cl-kernel-arg-info";
        ASSERT_EQ(cl.clBuildProgram(program, 1, &dev->device, options.c_str(), nullptr, nullptr), CL_SUCCESS);
    }
    void TearDown() override {
        if (program) cl.clReleaseProgram(program);
    }

    const ClApi& cl = clApi();
    const ArgInfoApi api = argInfoApi();
    cl_program program = nullptr;
};

TEST_F(KernelBindings, EveryKernelIsBoundByNameAndSizeAsTheProgramDeclares) {
    cl_int err = CL_SUCCESS;
    std::set<std::string> covered;
    for (const Binding& b : BINDINGS) covered.insert(b.kernel);
    for (const KernelField& k : SOLVER_KERNELS) EXPECT_TRUE(covered.count(k.name)) << k.name << " has no binding";
    // With every solver kernel already found in the set, equal sizes rule out a leftover row: 18
    // distinct names against 17 kernels would fail.
    EXPECT_EQ(covered.size(), SOLVER_KERNELS.size());

    for (const Binding& b : BINDINGS) {
        SCOPED_TRACE(b.kernel);
        cl_kernel kernel = cl.clCreateKernel(program, b.kernel, &err);
        ASSERT_EQ(err, CL_SUCCESS);
        // Compares count, order, names and sizes at once. Two swapped floats have equal sizes but
        // still fail by name. EXPECT lets the remaining kernels be checked too.
        EXPECT_EQ(b.bound(), declaredBy(api, kernel));
        cl.clReleaseKernel(kernel);
    }
}

TEST_F(KernelBindings, TheTestsReadTheParameterNamesTheCompilerReports) {
    const KernelParameters& read = programKernelParameters();
    EXPECT_EQ(read.size(), SOLVER_KERNELS.size()) << "a kernel the reading missed or invented";
    for (const KernelField& k : SOLVER_KERNELS) {
        SCOPED_TRACE(k.name);
        cl_int err = CL_SUCCESS;
        cl_kernel kernel = cl.clCreateKernel(program, k.name, &err);
        ASSERT_EQ(err, CL_SUCCESS);
        std::vector<std::string> declared;
        for (const Arg& a : declaredBy(api, kernel)) declared.push_back(a.name);
        // Released before the next ASSERT, whose early return would otherwise leak the kernel.
        cl.clReleaseKernel(kernel);
        const auto found = read.find(k.name);
        ASSERT_NE(found, read.end());
        EXPECT_EQ(found->second, declared);
    }
}

TEST(KernelParameterNames, AnUnknownKernelOrParameterIsAnErrorNamingIt) {
    // Indices count from zero, so 7 is the eighth parameter.
    EXPECT_EQ(kernelParameterIndex("zarnet_render", "quality"), 7u);  // counted by hand in 9_render.cl
    const struct {
        const char* kernel;
        const char* parameter;
    } unknown[] = {{"zarnet_render", "qualty"}, {"zarnet_rendr", "quality"}, {"", "quality"}};
    // The rows cover a misspelt parameter, a misspelt kernel and an empty kernel name. An
    // exception of another type is not caught here, and GoogleTest reports it as a failure.
    for (const auto& u : unknown) {
        try {
            kernelParameterIndex(u.kernel, u.parameter);
            ADD_FAILURE() << u.kernel << " " << u.parameter << " was found";
        } catch (const std::out_of_range& e) {
            // For the empty kernel name find returns 0, so this check passes trivially and the
            // parameter check below carries that row.
            EXPECT_NE(std::string(e.what()).find(u.kernel), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(u.parameter), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace zarnet::test
