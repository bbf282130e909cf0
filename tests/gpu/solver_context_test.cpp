// The solver context on the real runtime: readiness on the CPU device, every
// failure path leaving an empty record with nothing leaked, release, the
// zeroing of initialize and clearBuffers, and the map uploads.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gpu/cl_api.h"
#include "gpu/solver_context.h"
#include "tests/gpu/context_handles.h"
#include "tests/support/cl_fixture.h"
#include "tests/support/cl_recorder.h"
#include "tests/support/scoped_cl_api.h"

// POSIX leaves it to the program to declare this variable. It must stand outside the namespaces to
// name the C library's own; runProbe copies the environment from it.
extern char** environ;

namespace zarnet::test {
namespace {

// Taken from the solver's own table, so a kernel added there is also in the tiny program. The
// counts of 17 in the tests below are written out and have to follow by hand.
const std::vector<std::string> ALL_KERNELS = [] {
    std::vector<std::string> names;
    for (const KernelField& k : SOLVER_KERNELS) names.emplace_back(k.name);
    return names;
}();

// A program of empty kernels with the given names: the context machinery
// without the solver's numerics.
struct TinyProgram {
    // Owns the characters that section points into. A copied TinyProgram would still point into
    // the text of the one it was copied from.
    std::string text;
    const char* section = nullptr;
    std::size_t length = 0;

    // Writes one empty kernel for each name and then the extra text. The pointer and length are
    // taken last, because appending can move the string's storage.
    explicit TinyProgram(const std::vector<std::string>& names, const std::string& extra = "") {
        for (const std::string& name : names) text += "__kernel void " + name + "(__global float* a) {}\n";
        text += extra;
        section = text.c_str();
        length = text.size();
    }
    // Hands out pointers to this object's own members, describing a single section. The
    // TinyProgram must therefore outlive the use of the returned source.
    ClProgramSource source() const { return {&section, &length, 1}; }
};

// Keeps the order of the table. A name that is not in the table leaves the list complete, and the
// failure test would then not see the case as one with a missing kernel.
std::vector<std::string> allBut(const std::string& missing) {
    std::vector<std::string> names;
    for (const std::string& n : ALL_KERNELS) {
        if (n != missing) names.push_back(n);
    }
    return names;
}

// A device query answered instead of the runtime: the call (by name) gives
// status, or with CL_SUCCESS lists nothing (a count of 0).
struct QueryAnswer {
    const char* call = nullptr;  // none: the runtime answers
    cl_int status = CL_SUCCESS;
};

// Interposes on the runtime to count live objects, fail one buffer creation,
// answer the device queries and record blocking writes, forwarding
// everything else.
struct Interposer {
    // The runtime's entry points are plain function pointers and carry no object, so everything
    // the replacements need is static. That allows one Interposer at a time.
    static inline ClApi real;
    static inline std::map<const void*, std::string> live;  // handle -> kind
    static inline int kernelCalls = 0;
    static inline int bufferCalls = 0;
    // Counted from 0 over all buffer creations since the Interposer was made. The value -1 matches
    // no creation, because the count starts at 0.
    static inline int failBufferAt = -1;  // creation index to fail, or -1
    static inline QueryAnswer query;
    static inline std::vector<cl_device_type> deviceTypesAsked;
    static inline std::vector<RecordedTransfer> writes;

    ScopedClApi scope;

    // Resets the static state left by an earlier test before putting the replacements in place. A
    // test must therefore set failBufferAt and query after constructing the Interposer, or its
    // values are lost.
    Interposer() {
        real = scope.original();
        live.clear();
        kernelCalls = bufferCalls = 0;
        failBufferAt = -1;
        query = {};
        deviceTypesAsked.clear();
        writes.clear();
        ClApi& cl = clApi();
        cl.clGetPlatformIDs = getPlatformIDs;
        cl.clGetDeviceIDs = getDeviceIDs;
        cl.clCreateContext = createContext;
        cl.clCreateCommandQueue = createQueue;
        cl.clCreateProgramWithSource = createProgram;
        cl.clCreateKernel = createKernel;
        cl.clCreateBuffer = createBuffer;
        cl.clEnqueueWriteBuffer = writeBuffer;
        // The comma expression first strikes the handle from the map and then returns the
        // runtime's status. These lambdas capture nothing, which is what lets them convert to the
        // plain function pointers of the table.
        cl.clReleaseContext = [](cl_context h) { return forget(h), real.clReleaseContext(h); };
        cl.clReleaseCommandQueue = [](cl_command_queue h) { return forget(h), real.clReleaseCommandQueue(h); };
        cl.clReleaseProgram = [](cl_program h) { return forget(h), real.clReleaseProgram(h); };
        cl.clReleaseKernel = [](cl_kernel h) { return forget(h), real.clReleaseKernel(h); };
        cl.clReleaseMemObject = [](cl_mem h) { return forget(h), real.clReleaseMemObject(h); };
    }

    static void remember(const void* h, const char* kind) {
        // A failed creation returns null and owns nothing, so it must not count as a live object.
        if (h) live[h] = kind;
    }
    // Erasing a handle that was never remembered does nothing, so objects made before the
    // Interposer existed can be released while it is active.
    static void forget(const void* h) { live.erase(h); }

    // The answer for the named call: true when it replaces the runtime's.
    static bool answered(const char* call, cl_int& status, cl_uint* count) {
        // Compares the text of the names and not the pointers, as two equal literals need not
        // share an address.
        if (!query.call || std::string(query.call) != call) return false;
        status = query.status;
        // The count pointer is optional in these queries. Zero is stored whatever the status,
        // which with CL_SUCCESS makes a query that works but finds nothing.
        if (count) *count = 0;
        return true;
    }
    static cl_int CL_API_CALL getPlatformIDs(cl_uint n, cl_platform_id* out, cl_uint* count) {
        cl_int status = CL_SUCCESS;
        if (answered("clGetPlatformIDs", status, count)) return status;
        return real.clGetPlatformIDs(n, out, count);
    }
    static cl_int CL_API_CALL getDeviceIDs(cl_platform_id p, cl_device_type type, cl_uint n,
                                           cl_device_id* out, cl_uint* count) {
        // Noted before any replaced answer, so the list holds each question asked, whoever answers
        // it.
        deviceTypesAsked.push_back(type);
        cl_int status = CL_SUCCESS;
        if (answered("clGetDeviceIDs", status, count)) return status;
        return real.clGetDeviceIDs(p, type, n, out, count);
    }
    static cl_context CL_API_CALL createContext(const cl_context_properties* props, cl_uint n,
                                                const cl_device_id* devices,
                                                void(CL_CALLBACK* notify)(const char*, const void*, size_t, void*),
                                                void* user, cl_int* err) {
        cl_context h = real.clCreateContext(props, n, devices, notify, user, err);
        remember(h, "context");
        return h;
    }
    static cl_command_queue CL_API_CALL createQueue(cl_context c, cl_device_id d, cl_command_queue_properties p,
                                                    cl_int* err) {
        cl_command_queue h = real.clCreateCommandQueue(c, d, p, err);
        remember(h, "queue");
        return h;
    }
    static cl_program CL_API_CALL createProgram(cl_context c, cl_uint n, const char** s, const size_t* l,
                                                cl_int* err) {
        cl_program h = real.clCreateProgramWithSource(c, n, s, l, err);
        remember(h, "program");
        return h;
    }
    static cl_kernel CL_API_CALL createKernel(cl_program p, const char* name, cl_int* err) {
        // Counted before the call, so refused names count as attempts too.
        ++kernelCalls;
        cl_kernel h = real.clCreateKernel(p, name, err);
        remember(h, "kernel");
        return h;
    }
    static cl_mem CL_API_CALL createBuffer(cl_context c, cl_mem_flags f, size_t size, void* host, cl_int* err) {
        // The count goes up whether or not this creation is the one to fail, so later creations
        // get their own index and still reach the runtime. With failBufferAt at 7, seven succeed,
        // the eighth fails and the rest go on.
        if (bufferCalls++ == failBufferAt) {
            if (err) *err = CL_MEM_OBJECT_ALLOCATION_FAILURE;
            return nullptr;
        }
        cl_mem h = real.clCreateBuffer(c, f, size, host, err);
        remember(h, "buffer");
        return h;
    }
    static cl_int CL_API_CALL writeBuffer(cl_command_queue q, cl_mem b, cl_bool blocking, size_t offset, size_t size,
                                          const void* host, cl_uint n, const cl_event* wait, cl_event* ev) {
        // Only the host pointer is kept, not the data behind it. That memory may be gone once the
        // call returns, so tests should compare the sizes and handles and not read through it.
        writes.push_back({b, blocking == CL_TRUE, offset, size, host});
        return real.clEnqueueWriteBuffer(q, b, blocking, offset, size, host, n, wait, ev);
    }
};

// Lists the kind of each live object followed by a space, and gives an empty string when none is
// left. Used as a failure message, it tells what leaked.
std::string liveObjects() {
    std::string out;
    for (const auto& [handle, kind] : Interposer::live) out += kind + " ";
    return out;
}

TEST(SolverContext, ProductProgramGivesReadyContextOnTheCpuDevice) {
    std::string why;
    SolverContext* ctx = readySolver(&why);
    // Fatal, since the context is dereferenced below; the message carries the reason given by
    // readySolver.
    ASSERT_NE(ctx, nullptr) << why;
    EXPECT_EQ(ctx->gridN, 384);
    for (const auto& [name, handle] : contextHandles(*ctx)) EXPECT_NE(handle, nullptr) << name;
    cl_device_type type = 0;
    clApi().clGetDeviceInfo(ctx->device, CL_DEVICE_TYPE, sizeof type, &type, nullptr);
    // The device type is a set of bits, and a device may carry the default bit as well, so only
    // the CPU bit is compared.
    EXPECT_EQ(type & CL_DEVICE_TYPE_CPU, CL_DEVICE_TYPE_CPU);
}

// The comparison is exact: first the GPU question, then the one for all devices. It relies on a
// runtime where the first finds nothing, because otherwise there would be no need for the second.
TEST(SolverContext, AsksForAGpuFirstThenTakesAnyDevice) {
    Interposer spy;
    TinyProgram tiny(ALL_KERNELS);
    SolverContext ctx;
    ASSERT_TRUE(ctx.initializeWith(tiny.source(), OPENCL_LIBRARY));
    const std::vector<cl_device_type> expected = {CL_DEVICE_TYPE_GPU, CL_DEVICE_TYPE_ALL};
    EXPECT_EQ(Interposer::deviceTypesAsked, expected);
    ctx.release();
}

TEST(SolverContext, ReleaseFreesEveryObjectAndEmptiesTheRecord) {
    Interposer spy;
    TinyProgram tiny(ALL_KERNELS);
    SolverContext ctx;
    ASSERT_TRUE(ctx.initializeWith(tiny.source(), OPENCL_LIBRARY));
    // One context, one queue and one program, then 17 kernels and 19 buffers: 39 objects in all.
    EXPECT_EQ(Interposer::live.size(), 3u + 17u + 19u) << liveObjects();
    ctx.release();
    EXPECT_TRUE(isEmptyRecord(ctx)) << liveHandles(ctx);
    EXPECT_EQ(liveObjects(), "");
    ctx.release();  // again: nothing to do, nothing breaks
    EXPECT_TRUE(isEmptyRecord(ctx));
}

TEST(SolverContext, ReinitializingReleasesTheFirstContext) {
    Interposer spy;
    TinyProgram tiny(ALL_KERNELS);
    SolverContext ctx;
    ASSERT_TRUE(ctx.initializeWith(tiny.source(), OPENCL_LIBRARY));
    ASSERT_TRUE(ctx.initializeWith(tiny.source(), OPENCL_LIBRARY));
    // Still 39 objects after two initializations. If the first set were not released the map would
    // hold 78.
    EXPECT_EQ(Interposer::live.size(), 3u + 17u + 19u) << liveObjects();
    ctx.release();
    EXPECT_EQ(liveObjects(), "");
}

// One way for the set-up to fail. The test reads from the fields which kind it is: a shortened
// kernel list, extra text that breaks the build, or a buffer index of 0 or more, and it checks
// further counts for each.
struct FailureCase {
    const char* name;
    std::vector<std::string> kernels;
    std::string extraText;
    int failBufferAt;
    const char* library;
    QueryAnswer query;
    SetupFault fault;
    const char* failedCall;  // how setupFailureText begins

    // Found by GoogleTest through argument-dependent lookup. Without it the parameter would be
    // printed as raw bytes in failure messages.
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class SolverContextFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SolverContextFailure, LeavesAnEmptyRecordAndNothingAlive) {
    const FailureCase& c = GetParam();
    Interposer spy;
    // Set after the Interposer is constructed, because its constructor puts both knobs back to
    // their defaults.
    Interposer::failBufferAt = c.failBufferAt;
    Interposer::query = c.query;
    TinyProgram tiny(c.kernels, c.extraText);
    SolverContext ctx;
    EXPECT_FALSE(ctx.initializeWith(tiny.source(), c.library));
    EXPECT_TRUE(isEmptyRecord(ctx)) << liveHandles(ctx);
    // Nothing there to set up is no fault of a device; a device that fails is.
    EXPECT_EQ(ctx.setupFault, c.fault);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // More text may follow the call and its status.
    EXPECT_EQ(setupFailureText(ctx).rfind(c.failedCall, 0), 0u) << setupFailureText(ctx);
    EXPECT_EQ(liveObjects(), "");
    // Only a failed build has compiler messages to keep, and they name the fault.
    if (c.extraText.empty()) {
        EXPECT_EQ(ctx.buildLog, "");
    } else {
        // The broken kernel assigns to a name that is itself called undeclared, so a message that
        // quotes the offending name contains the word, however the compiler phrases it.
        EXPECT_NE(ctx.buildLog.find("undeclared"), std::string::npos) << ctx.buildLog;
    }
    if (c.kernels.size() != ALL_KERNELS.size()) {
        // A missing kernel must not end the loop: all 17 are tried, and those that were created
        // are then released, as the empty list of live objects above shows.
        EXPECT_EQ(Interposer::kernelCalls, 17) << "every kernel creation is attempted";
    }
    if (c.failBufferAt >= 0) {
        // The same holds for buffers, where the creation that fails is counted with the others.
        EXPECT_EQ(Interposer::bufferCalls, 19) << "every buffer creation is attempted";
    }
    // Releasing a context whose set-up failed must be harmless, since an owner will do so without
    // knowing how far it got.
    ctx.release();
    EXPECT_TRUE(isEmptyRecord(ctx));
}

// Buffer indices count creations from 0: vel is 0, dyeHi is 7 and emit_buf is 16. Status -1001
// from the platform query counts as no device, whereas -9999 is unknown and counts as a failure.
// The math library loads but lacks the OpenCL functions, so it is treated like a missing runtime.
// The case names become test names, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SolverContextFailure,
    ::testing::Values(
        FailureCase{"ProgramDoesNotBuild", ALL_KERNELS, "__kernel void broken(void) { undeclared = 1; }", -1,
                    OPENCL_LIBRARY, {}, SetupFault::failed,
                    "clBuildProgram failed with CL_BUILD_PROGRAM_FAILURE (-11)"},
        FailureCase{"FirstKernelMissing", allBut("zarnet_inject"), "", -1, OPENCL_LIBRARY, {}, SetupFault::failed,
                    "clCreateKernel zarnet_inject failed with CL_INVALID_KERNEL_NAME (-46)"},
        FailureCase{"LastCreatedKernelMissing", allBut("zarnet_inject_hires"), "", -1, OPENCL_LIBRARY, {},
                    SetupFault::failed, "clCreateKernel zarnet_inject_hires failed with CL_INVALID_KERNEL_NAME (-46)"},
        FailureCase{"FirstBufferFails", ALL_KERNELS, "", 0, OPENCL_LIBRARY, {}, SetupFault::failed,
                    "clCreateBuffer vel failed with CL_MEM_OBJECT_ALLOCATION_FAILURE (-4)"},
        FailureCase{"FineDyeBufferFails", ALL_KERNELS, "", 7, OPENCL_LIBRARY, {}, SetupFault::failed,
                    "clCreateBuffer dyeHi failed with CL_MEM_OBJECT_ALLOCATION_FAILURE (-4)"},
        FailureCase{"LastBufferFails", ALL_KERNELS, "", 16, OPENCL_LIBRARY, {}, SetupFault::failed,
                    "clCreateBuffer emit_buf failed with CL_MEM_OBJECT_ALLOCATION_FAILURE (-4)"},
        // Only "none found" means no device; any other failing query is a failed set-up.
        FailureCase{"NoDevice", ALL_KERNELS, "", -1, OPENCL_LIBRARY, {"clGetDeviceIDs", CL_DEVICE_NOT_FOUND},
                    SetupFault::noDevice, ""},
        FailureCase{"NoDeviceCounted", ALL_KERNELS, "", -1, OPENCL_LIBRARY, {"clGetDeviceIDs", CL_SUCCESS},
                    SetupFault::noDevice, ""},
        FailureCase{"NoPlatform", ALL_KERNELS, "", -1, OPENCL_LIBRARY, {"clGetPlatformIDs", -1001},
                    SetupFault::noDevice, ""},
        FailureCase{"NoPlatformCounted", ALL_KERNELS, "", -1, OPENCL_LIBRARY, {"clGetPlatformIDs", CL_SUCCESS},
                    SetupFault::noDevice, ""},
        FailureCase{"PlatformQueryOutOfHostMemory", ALL_KERNELS, "", -1, OPENCL_LIBRARY,
                    {"clGetPlatformIDs", CL_OUT_OF_HOST_MEMORY}, SetupFault::failed,
                    "clGetPlatformIDs failed with CL_OUT_OF_HOST_MEMORY (-6)"},
        FailureCase{"PlatformQueryUnknownStatus", ALL_KERNELS, "", -1, OPENCL_LIBRARY, {"clGetPlatformIDs", -9999},
                    SetupFault::failed, "clGetPlatformIDs failed with an unknown status (-9999)"},
        FailureCase{"DeviceQueryOutOfResources", ALL_KERNELS, "", -1, OPENCL_LIBRARY,
                    {"clGetDeviceIDs", CL_OUT_OF_RESOURCES}, SetupFault::failed,
                    "clGetDeviceIDs failed with CL_OUT_OF_RESOURCES (-5)"},
        FailureCase{"NoRuntimeLibrary", ALL_KERNELS, "", -1, "libzarnet-no-such-runtime.so.1", {},
                    SetupFault::noDevice, ""},
        FailureCase{"LibraryWithoutTheEntryPoints", ALL_KERNELS, "", -1, "libm.so.6", {}, SetupFault::noDevice,
                    ""}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Runs the probe program with an environment of our own; returns its exit code.
int runProbe(const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e; ++e) {
        // Drops any inherited OCL_ICD_VENDORS, so the probe sees either the value passed in
        // extraEnv or none. Two entries of the same name would leave it open which one counts.
        if (std::string(*e).rfind("OCL_ICD_VENDORS=", 0) != 0) env.push_back(*e);
    }
    std::vector<char*> envp;
    // The pointers refer to the strings in env, so env must not change from here until the process
    // is spawned. The null entry ends the list, as posix_spawn requires.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The cast is needed only for the parameter type of posix_spawn, which takes an array of
    // non-const pointers.
    char* argv[] = {const_cast<char*>(ZARNET_CONTEXT_PROBE), nullptr};
    pid_t pid = 0;
    // An exit code lies between 0 and 255, so the negative results cannot be mistaken for one: -1
    // means the probe did not start, -2 that it could not be waited for or ended without exiting,
    // for instance by a signal.
    if (posix_spawn(&pid, ZARNET_CONTEXT_PROBE, nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -2;
    return WEXITSTATUS(status);
}

TEST(SolverContext, WithoutAnyPlatformTheProcessStaysHealthyAndNotReady) {
    namespace fs = std::filesystem;
    // The process id keeps two runs at the same time from sharing, and removing, one directory.
    const fs::path empty = fs::temp_directory_path() / ("zarnet-no-vendors-" + std::to_string(getpid()));
    fs::create_directories(empty);
    // The probe runs as a process of its own, so the changed variable does not touch the runtime
    // that the other tests in this binary use.
    EXPECT_EQ(runProbe({"OCL_ICD_VENDORS=" + empty.string()}), 1)
        << "0: ready anyway, 2: a handle survived, negative: the probe crashed";
    fs::remove_all(empty);
    // The counter-check: the same probe with no override succeeds, so the result above comes from
    // the empty directory and not from the probe itself.
    EXPECT_EQ(runProbe({}), 0) << "with the platform installed the probe gets a ready context";
}

// Gives each test a real context whose kernels do nothing. Buffers, uploads and clearing can then
// be checked without any solver step changing the contents.
class ReadyTinyContext : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body but still call TearDown, which is
    // fine because release() accepts an empty record.
    void SetUp() override { ASSERT_TRUE(ctx.initializeWith(tiny.source(), OPENCL_LIBRARY)); }
    void TearDown() override { ctx.release(); }

    // The offset is in bytes, the length in floats. The write blocks, so the local vector may go
    // out of scope when the function returns.
    void fill(cl_mem buffer, std::size_t offset, std::size_t floats, float value) {
        std::vector<float> host(floats, value);
        clApi().clEnqueueWriteBuffer(ctx.queue, buffer, CL_TRUE, offset, floats * sizeof(float), host.data(), 0,
                                     nullptr, nullptr);
    }
    // Takes the same units as fill(): a byte offset and a number of floats. Blocking ensures the
    // data has arrived before the vector is returned.
    std::vector<float> read(cl_mem buffer, std::size_t offset, std::size_t floats) {
        std::vector<float> host(floats);
        clApi().clEnqueueReadBuffer(ctx.queue, buffer, CL_TRUE, offset, floats * sizeof(float), host.data(), 0,
                                    nullptr, nullptr);
        return host;
    }

    // Kept as a member so that a test can initialize the context again from the same source.
    TinyProgram tiny{ALL_KERNELS};
    SolverContext ctx;
};

// A turbulence lattice buffer: windows of 160, 320 and 640 slots a side, 3
// records of 8 ints, and the noise at 386 x 386 points.
constexpr std::size_t LATTICE_BYTES = (160 * 160 + 320 * 320 + 640 * 640 + 3 * 8 + 386 * 386) * 4;

// Exact comparison is enough, because the tests only look for values that were written as they
// are.
std::size_t count(const std::vector<float>& v, float value) {
    return std::size_t(std::count(v.begin(), v.end(), value));
}

// On a fresh record: the process-wide one may already have been stepped by
// an earlier test of this binary, which rewrites dyeN.
TEST_F(ReadyTinyContext, StartsReadyWithTheFineDyeOnTheCoarseGrid) {
    EXPECT_TRUE(ctx.ready);
    EXPECT_EQ(ctx.gridN, 384);
    EXPECT_EQ(ctx.dyeN, 384);
}

TEST_F(ReadyTinyContext, InitializeZeroesTheTabledBuffersInCreationOrder) {
    // Releases the context made by SetUp before the Interposer starts, so that the recorded writes
    // belong to one initialization only.
    ctx.release();
    Interposer spy;
    ASSERT_TRUE(ctx.initializeWith(tiny.source(), OPENCL_LIBRARY));
    // The sizes are the whole buffers and not only the cells in use: 1048576 is 512 x 512 x 4
    // bytes, while the grid is 384 cells a side. The fine pair is not among these twelve writes.
    const std::vector<std::pair<cl_mem, std::size_t>> expected = {
        {ctx.vel, 2097152},  {ctx.velOut, 2097152},  {ctx.dye, 4194304},      {ctx.dyeOut, 4194304},
        {ctx.pres, 1048576}, {ctx.div, 1048576},     {ctx.curl, 1048576},     {ctx.edgeMap, 4194304},
        {ctx.colorMap, 4194304}, {ctx.collider, 1048576}, {ctx.turbLattice, LATTICE_BYTES},
        {ctx.turbLatticeOut, LATTICE_BYTES},
    };
    // Fatal, because the loop below indexes the recorded writes by position in the expected list.
    ASSERT_EQ(Interposer::writes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const RecordedTransfer& w = Interposer::writes[i];
        EXPECT_EQ(w.buffer, expected[i].first) << "write " << i;
        EXPECT_EQ(w.bytes, expected[i].second) << "write " << i;
        EXPECT_TRUE(w.blocking);
        EXPECT_EQ(w.offset, 0u);
    }
    // 38 MiB of grid buffers, Standard's fine pair (2 x 768 x 768 float4) and the lattice pair.
    EXPECT_EQ(solverBufferBytes(ctx), (std::size_t{56} << 20) + 2 * LATTICE_BYTES);
}

TEST_F(ReadyTinyContext, ClearBuffersZeroesTheEvolvingStateOnly) {
    const std::size_t cells = std::size_t(ctx.gridN) * ctx.gridN;
    const std::size_t gridFloats = cells * 4;  // the largest grid buffer's used part
    // The byte offset of the last 1024 cells of a fine buffer. With an edge of 768 that is (589824
    // - 1024) x 16 = 9420800, and the 4096 floats from there reach exactly to the end.
    const std::size_t hiTailOffset = (std::size_t(ctx.fineEdge) * ctx.fineEdge - 1024) * sizeof(cl_float4);
    // The part clearBuffers is meant to cover of each buffer: a grid's cells,
    // the fine pair's start here (its end is looked at below), the whole lattice.
    const auto floats = [&](const BufferField& b) -> std::size_t {
        if (b.fine) return gridFloats;
        // A cell size of 0 marks the lattice buffers, whose size does not follow from the number
        // of cells.
        if (b.cellBytes == 0) return LATTICE_BYTES / 4;
        // For example, 147456 cells of 8 bytes are 294912 floats.
        return cells * b.cellBytes / sizeof(float);
    };
    // Everything is set to one first. The buffers may start out as zeros, so without this a clear
    // that did nothing would go unnoticed.
    for (const BufferField& b : SOLVER_BUFFERS) fill(ctx.*b.field, 0, floats(b), 1.0f);
    fill(ctx.dyeHi, hiTailOffset, 4096, 1.0f);
    fill(ctx.dyeHiOut, hiTailOffset, 4096, 1.0f);

    ctx.clearBuffers();

    // The evolving state and its twins are cleared, as the table marks them.
    for (const BufferField& b : SOLVER_BUFFERS) {
        // The expectation comes from the table itself, so a buffer whose carried mark changes is
        // checked the new way without an edit here.
        const bool cleared = b.carried != Carried::nothing;
        const std::vector<float> got = read(ctx.*b.field, 0, floats(b));
        // The count must equal the full length in both directions: a cleared buffer has no one
        // left, and a buffer that is kept has lost none.
        EXPECT_EQ(count(got, cleared ? 0.0f : 1.0f), floats(b)) << b.name;
    }
    EXPECT_EQ(count(read(ctx.dyeHi, hiTailOffset, 4096), 0.0f), 4096u) << "end of dyeHi";
    EXPECT_EQ(count(read(ctx.dyeHiOut, hiTailOffset, 4096), 0.0f), 4096u) << "end of dyeHiOut";
}

// The runtime's own account of a buffer's size.
std::size_t runtimeSize(cl_mem buffer) {
    std::size_t size = 0;
    // Asks the runtime and not the solver's own table, so the sum in the next test is independent
    // of solverBufferBytes.
    EXPECT_EQ(clApi().clGetMemObjectInfo(buffer, CL_MEM_SIZE, sizeof size, &size, nullptr), CL_SUCCESS);
    return size;
}

// The fine pair follows the quality both ways; a new pair starts as zeros and
// the state the old one held is gone. MiB figures: 38 of grid buffers plus
// two edge x edge float4 buffers (High 2 x 36, Standard 2 x 9), besides the lattice pair.
TEST_F(ReadyTinyContext, TheFinePairGrowsAndShrinksToTheEdgeAsked) {
    struct Case {
        int32_t edge;
        std::size_t mib;
    };
    // Starting from an edge of 768, the first case grows the pair and the second shrinks it. An
    // edge of 1536 takes 1536 x 1536 x 16 bytes, or 36 MiB, for each buffer: 38 + 72 = 110.
    for (const Case c : {Case{1536, 110}, Case{768, 56}}) {
        SCOPED_TRACE(c.edge);
        // Both are set to values that differ from what a reset gives, so the checks below can tell
        // that holdFineGrid really put them back to -1 and to the grid's size.
        ctx.liveStep = 7;
        ctx.dyeN = 1536;
        ASSERT_EQ(ctx.holdFineGrid(c.edge), CL_SUCCESS);
        EXPECT_EQ(ctx.fineEdge, c.edge);
        EXPECT_EQ(ctx.dyeN, ctx.gridN);
        EXPECT_EQ(ctx.liveStep, -1);
        std::size_t held = 0;
        for (const BufferField& b : SOLVER_BUFFERS) held += runtimeSize(ctx.*b.field);
        EXPECT_EQ(held, (c.mib << 20) + 2 * LATTICE_BYTES);
        EXPECT_EQ(solverBufferBytes(ctx), (c.mib << 20) + 2 * LATTICE_BYTES);
        const std::size_t floats = std::size_t(c.edge) * c.edge * 4;
        // Looks at the last 4096 floats, since a clear sized for the smaller edge would leave the
        // end of a grown buffer untouched.
        EXPECT_EQ(count(read(ctx.dyeHiOut, (floats - 4096) * sizeof(float), 4096), 0.0f), 4096u);
    }
    // Asking for the edge held changes nothing, the kept state included.
    ctx.liveStep = 3;
    // Remembers the handle, so the calls below can show that neither an unchanged edge nor a
    // refused one replaces the pair.
    const cl_mem pair = ctx.dyeHi;
    EXPECT_EQ(ctx.holdFineGrid(768), CL_SUCCESS);
    EXPECT_EQ(ctx.dyeHi, pair);
    EXPECT_EQ(ctx.liveStep, 3);
    // One grid's width beyond the largest edge, and then zero. The arguments must be checked
    // before the old pair is released, as the last line confirms.
    EXPECT_EQ(ctx.holdFineGrid(MAX_DYE_N + GRID_N), CL_INVALID_VALUE);
    EXPECT_EQ(ctx.holdFineGrid(0), CL_INVALID_VALUE);
    EXPECT_EQ(ctx.dyeHi, pair);
}

TEST_F(ReadyTinyContext, UploadsWriteTheGridIntoTheirMap) {
    const std::size_t cells = std::size_t(ctx.gridN) * ctx.gridN;
    std::vector<float> edges(cells * 4), colours(cells * 4), solid(cells);
    // The three patterns repeat after 97, 89 and 7 values and differ in scale, so data written to
    // the wrong map or at a shifted position would not compare equal.
    for (std::size_t i = 0; i < edges.size(); ++i) edges[i] = float(i % 97);
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = float(i % 89) * 0.5f;
    for (std::size_t i = 0; i < solid.size(); ++i) solid[i] = float(i % 7) / 7.0f;
    ASSERT_EQ(ctx.uploadEdgeMap(edges.data()), CL_SUCCESS);
    ASSERT_EQ(ctx.uploadColorMap(colours.data()), CL_SUCCESS);
    ASSERT_EQ(ctx.uploadColliderMap(solid.data()), CL_SUCCESS);
    EXPECT_EQ(read(ctx.edgeMap, 0, edges.size()), edges);
    EXPECT_EQ(read(ctx.colorMap, 0, colours.size()), colours);
    EXPECT_EQ(read(ctx.collider, 0, solid.size()), solid);
    // The context is ready here, so the error code is about the pointer; on a context that is not
    // ready a valid pointer gives CL_INVALID_CONTEXT instead.
    EXPECT_EQ(ctx.uploadColliderMap(nullptr), CL_INVALID_HOST_PTR);
}

TEST(SolverContext, NotReadyContextRefusesUploads) {
    ClRecorder recorder;
    SolverContext ctx;
    // Four floats a cell is the largest of the three maps, so the same grid is big enough for the
    // collider as well.
    std::vector<float> grid(std::size_t(GRID_N) * GRID_N * 4);
    EXPECT_EQ(ctx.uploadEdgeMap(grid.data()), CL_INVALID_CONTEXT);
    EXPECT_EQ(ctx.uploadColorMap(grid.data()), CL_INVALID_CONTEXT);
    EXPECT_EQ(ctx.uploadColliderMap(grid.data()), CL_INVALID_CONTEXT);
    // The error code alone is not enough: nothing may have been queued either, whether as a write
    // or as a fill.
    EXPECT_TRUE(recorder.writes.empty());
    EXPECT_TRUE(recorder.fills.empty());
}

// Clearing is a set of device-side fills with a zero pattern; a refused fill
// is reported, not taken for zeroed state.
TEST(SolverContext, ClearBuffersFillsZerosAndReportsARefusal) {
    ClRecorder recorder;
    SolverContext ctx = fakeReadyContext();
    EXPECT_EQ(ctx.clearBuffers(), CL_SUCCESS);
    // Seven grid and lattice buffers plus the two of the fine pair. The next test expects seven
    // when that pair is absent.
    ASSERT_EQ(recorder.fills.size(), 9u);
    EXPECT_TRUE(recorder.writes.empty());
    for (const RecordedFill& f : recorder.fills) {
        EXPECT_EQ(f.offset, 0u);
        EXPECT_EQ(f.pattern, std::vector<unsigned char>(f.pattern.size(), 0));
        // OpenCL requires the filled size to be a multiple of the pattern size and refuses the
        // fill otherwise.
        EXPECT_EQ(f.bytes % f.pattern.size(), 0u);
    }
    recorder.fillError = CL_OUT_OF_RESOURCES;
    EXPECT_EQ(ctx.clearBuffers(), CL_OUT_OF_RESOURCES);
}

// The old pair goes before the new one is made; a creation or first use that
// fails leaves no pair, reports the failure and leaks nothing; a smaller
// pair can still be had afterwards.
TEST(SolverContext, AFailedFinePairLeavesNoneAndReportsWhy) {
    struct Case {
        const char* name;
        ClCall call;
        // Which call of that kind fails, counted from 0: fill 1 is the second fill, and finish 1
        // is the second wait.
        int n;
        cl_int error;
    };
    const Case table[] = {
        {"first creation", ClCall::createBuffer, 0, CL_MEM_OBJECT_ALLOCATION_FAILURE},
        {"second creation", ClCall::createBuffer, 1, CL_OUT_OF_HOST_MEMORY},
        {"first use", ClCall::fill, 1, CL_OUT_OF_RESOURCES},
        {"wait after first use", ClCall::finish, 1, CL_MEM_OBJECT_ALLOCATION_FAILURE},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case starts the call counts at zero, so the index in the table
        // means the same in every row.
        ClRecorder recorder;
        recorder.failCall(c.call, c.n, c.error);
        SolverContext ctx = fakeReadyContext();
        // Saved beforehand, because holdFineGrid overwrites both handles in the context.
        const cl_mem oldPair[] = {ctx.dyeHi, ctx.dyeHiOut};
        EXPECT_EQ(ctx.holdFineGrid(3072), c.error);
        EXPECT_EQ(ctx.fineEdge, 0);
        EXPECT_EQ(ctx.dyeHi, nullptr);
        EXPECT_EQ(ctx.dyeHiOut, nullptr);
        // Fatal, since the next two checks index the list. More than two entries are normal when
        // part of the new pair had been created before the failure.
        ASSERT_GE(recorder.releasedBuffers.size(), 2u);
        EXPECT_EQ(recorder.releasedBuffers[0], oldPair[0]);
        EXPECT_EQ(recorder.releasedBuffers[1], oldPair[1]);
        for (const RecordedBuffer& b : recorder.createdBuffers) {
            // Each new buffer holds 3072 x 3072 cells of 16 bytes, which is 144 MiB. The loop
            // covers however many were created, from both to none.
            EXPECT_EQ(b.bytes, std::size_t{3072} * 3072 * 16);
            EXPECT_EQ(std::count(recorder.releasedBuffers.begin(), recorder.releasedBuffers.end(), b.handle), 1);
        }
        // Nothing to clear while the pair is absent.
        recorder.fills.clear();
        EXPECT_EQ(ctx.clearBuffers(), CL_SUCCESS);
        EXPECT_EQ(recorder.fills.size(), 7u);
        // The failure was set for a single call that has already passed, so this request for a
        // smaller pair meets a working runtime.
        EXPECT_EQ(ctx.holdFineGrid(768), CL_SUCCESS);
        EXPECT_EQ(ctx.fineEdge, 768);
        EXPECT_NE(ctx.dyeHi, nullptr);
    }
}

}  // namespace
}  // namespace zarnet::test
