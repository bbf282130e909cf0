// The device: said before rendering, listed and chosen through the ICD
// loader pointed at a folder holding one vendor file, and the stop (or the
// transparent frames asked for) when the loader offers none. Through a
// runtime that fails what it is told to (cl_fault_shim.cpp): a device that
// fails to set up stops the render with the failure and the compiler's
// first lines, and a device too small for the quality asked renders a lower
// one and says so once.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/render/output_files.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

// Where a PoCL installation puts its vendor file. The tests that copy it skip themselves when it
// is absent.
const std::filesystem::path POCL_ICD = "/etc/OpenCL/vendors/pocl.icd";

// The shared start of the command lines below: one 16 x 16 raw frame, small enough that a test can
// afford several renders.
const std::vector<std::string> TINY = {"--width", "16", "--height", "16", "--frame", "0", "--format", "raw",
                                       "--set", "77=Standard"};

// The extra options go after the shared ones. The constant is copied, so one test's options never
// reach another's.
std::vector<std::string> tiny(std::vector<std::string> more) {
    std::vector<std::string> args = TINY;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Counts newlines, not pieces of text, so expecting 1 also requires that the single message ends
// with a newline.
std::size_t lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// An empty vendor folder stands for a machine without OpenCL. The same environment serves three
// runs, which differ in whether they stop, go on with empty frames, or just list.
TEST(Device, WithoutADeviceTheProgramStopsWithOneLineUnlessAskedForTransparentFrames) {
    const auto dir = freshFolder("no_device");
    std::filesystem::create_directories(dir / "vendors");
    // Points the ICD loader at this folder instead of the system's, so the result does not depend
    // on what is installed on the machine.
    const std::vector<std::string> env = {"OCL_ICD_VENDORS=" + (dir / "vendors").string()};

    const ProgramResult stopped = runRender(tiny({"--out", "stopped"}), dir, env);
    // 1 is the code for a device that is missing or fails; a --device value that fits nothing
    // gives 2, as the next test expects.
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_EQ(lines(stopped.err), 1u) << stopped.err;
    EXPECT_NE(stopped.err.find("no OpenCL device"), std::string::npos) << stopped.err;
    EXPECT_NE(stopped.err.find("pocl-opencl-icd"), std::string::npos) << stopped.err;
    // Stopping must not leave a frame behind that could pass for a rendered one.
    EXPECT_FALSE(std::filesystem::exists(dir / "stopped" / "frame_0000.raw"));

    const ProgramResult allowed = runRender(tiny({"--out", "allowed", "--allow-no-device"}), dir, env);
    ASSERT_EQ(allowed.exitCode, 0) << allowed.err;
    const auto bytes = fileBytes(dir / "allowed" / "frame_0000.raw");
    // One byte for each of four channels: 16 x 16 x 4 = 1024. The size matters to the next check
    // too, because all_of holds for an empty file.
    EXPECT_EQ(bytes.size(), 16u * 16u * 4u);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }));

    // Listing none fails as the render does, with the same hint.
    const ProgramResult listed = runRender({"--list-devices"}, dir, env);
    // Standard output stays empty, so a script reading the list does not take the error for a
    // device.
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_EQ(listed.out, "");
    EXPECT_EQ(lines(listed.err), 1u) << listed.err;
    EXPECT_EQ(listed.err.rfind("zarnet-render: no OpenCL device", 0), 0u) << listed.err;
    EXPECT_NE(listed.err.find("pocl-opencl-icd"), std::string::npos) << listed.err;
}

// Copies PoCL's vendor file into a folder of its own, so that the loader offers this one platform
// even where others are installed. Listing, choosing and refusing are then checked against a known
// set.
TEST(Device, OneVendorFolderIsListedChosenAndSaid) {
    if (!std::filesystem::exists(POCL_ICD)) GTEST_SKIP() << "no PoCL vendor file on this machine";
    const auto dir = freshFolder("one_vendor");
    std::filesystem::create_directories(dir / "vendors");
    std::filesystem::copy_file(POCL_ICD, dir / "vendors" / "pocl.icd");
    const std::vector<std::string> env = {"OCL_ICD_VENDORS=" + (dir / "vendors").string()};

    const ProgramResult listed = runRender({"--list-devices"}, dir, env);
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // rfind with position 0 can match at the start alone, so this is a "starts with" test: the
    // first device has index 0, and no other text comes before it.
    EXPECT_EQ(listed.out.rfind("0  Portable Computing Language: ", 0), 0u) << listed.out;
    EXPECT_NE(listed.out.find((dir / "vendors" / "pocl.icd").string()), std::string::npos) << listed.out;

    const ProgramResult chosen = runRender(tiny({"--device", "POCL", "--out", "chosen"}), dir, env);
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    EXPECT_EQ(chosen.err.rfind("device: ", 0), 0u) << chosen.err;
    EXPECT_NE(chosen.err.find("(platform Portable Computing Language)"), std::string::npos) << chosen.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "chosen" / "frame_0000.raw"));

    // An index past the end, a negative one and a text that matches nothing are all refused as
    // wrong usage, with a pointer to the option that shows the valid choices.
    for (const char* wrong : {"1", "-1", "no such device"}) {
        const ProgramResult r = runRender(tiny({"--device", wrong, "--out", "wrong"}), dir, env);
        EXPECT_EQ(r.exitCode, 2) << wrong;
        EXPECT_NE(r.err.find("--device"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--list-devices"), std::string::npos) << r.err;
    }
}

// A vendor file is there but its runtime offers nothing: the message says
// what the loader reported, not to install what is installed. PoCL offers no
// device when it cannot make its kernel cache (a user whose home folder is
// missing); a vendor file naming a missing library gives no platform.
TEST(Device, AnInstalledRuntimeThatOffersNothingIsReportedAsSuch) {
    // Even the missing-library case, which does not need PoCL, is skipped without it, as the check
    // stands before both.
    if (!std::filesystem::exists(POCL_ICD)) GTEST_SKIP() << "no PoCL vendor file on this machine";
    const auto dir = freshFolder("refusing_vendor");
    std::filesystem::create_directories(dir / "pocl");
    std::filesystem::copy_file(POCL_ICD, dir / "pocl" / "pocl.icd");
    std::filesystem::create_directories(dir / "missing");
    // A vendor file holds the name of the library to load. This one names a path in the test's own
    // fresh folder where nothing is created, so loading it fails.
    writeText(dir / "missing" / "missing.icd", (dir / "no_such_library.so").string() + "\n");
    // env is the whole environment addition for the run; reported is the text expected straight
    // after "no OpenCL device: ".
    struct Case {
        std::vector<std::string> env;
        const char* reported;
    };
    // The two cases fail at different depths. Folders cannot be created under /proc, even by root,
    // so PoCL loads but offers no device; in the second case no platform appears at all, and the
    // status comes from clGetPlatformIDs.
    const Case cases[] = {
        {{"OCL_ICD_VENDORS=" + (dir / "pocl").string(), "POCL_CACHE_DIR=/proc/zarnet-no-cache"},
         "the platform \"Portable Computing Language\" offers no device (clGetDeviceIDs: -1 CL_DEVICE_NOT_FOUND); "
         "PoCL offers none when it cannot create its kernel cache"},
        {{"OCL_ICD_VENDORS=" + (dir / "missing").string()},
         "the loader found no platform (clGetPlatformIDs: -1001 CL_PLATFORM_NOT_FOUND_KHR)"},
    };
    for (const Case& c : cases) {
        const ProgramResult r = runRender(tiny({"--out", "frames"}), dir, c.env);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(lines(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find(std::string("zarnet-render: no OpenCL device: ") + c.reported), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("apt-get install"), std::string::npos) << r.err;
    }
}

// With transparent frames allowed, a missing device is no error, and --quiet then leaves standard
// error completely empty.
TEST(Device, QuietSaysNoDevice) {
    const auto dir = freshFolder("quiet_device");
    std::filesystem::create_directories(dir / "vendors");
    const ProgramResult r = runRender(tiny({"--quiet", "--allow-no-device"}), dir,
                                      {"OCL_ICD_VENDORS=" + (dir / "vendors").string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
}

// Puts the folder of the fault shim on the dynamic linker's search path, so the program loads it
// in place of the system's libOpenCL.so.1. The faults are the shim's own variables; with an empty
// list it only forwards.
std::vector<std::string> faultyRuntime(std::vector<std::string> faults) {
    faults.push_back(std::string("LD_LIBRARY_PATH=") + ZARNET_CL_FAULT_SHIM_DIR);
    return faults;
}

TEST(Device, ADeviceThatFailsToSetUpStopsTheRenderSayingWhy) {
    struct Case {
        const char* name;
        const char* fault;
        const char* failure;
        // Failed in the module alone: the program's own device check, in a
        // process of its own, finds the device.
        bool inModuleOnly = false;
    };
    const Case table[] = {
        {"build", "ZARNET_SHIM_BROKEN_PROGRAM=1", "clBuildProgram failed with CL_BUILD_PROGRAM_FAILURE (-11)"},
        {"context", "ZARNET_SHIM_FAIL=clCreateContext", "clCreateContext failed with CL_OUT_OF_RESOURCES (-5)"},
        {"queue", "ZARNET_SHIM_FAIL=clCreateCommandQueue", "clCreateCommandQueue failed with CL_OUT_OF_RESOURCES"},
        {"kernel", "ZARNET_SHIM_FAIL=clCreateKernel", "clCreateKernel zarnet_inject failed with CL_OUT_OF_RESOURCES"},
        {"buffer", "ZARNET_SHIM_FAIL=clCreateBuffer", "clCreateBuffer vel failed with CL_OUT_OF_RESOURCES"},
        {"zeroing", "ZARNET_SHIM_FAIL=clEnqueueWriteBuffer", "clEnqueueWriteBuffer vel failed with CL_OUT_OF_RESOURCES"},
        // A query that fails is no answer that there is no device.
        {"platforms", "ZARNET_SHIM_FAIL=clGetPlatformIDs", "clGetPlatformIDs failed with CL_OUT_OF_RESOURCES (-5)", true},
        {"devices", "ZARNET_SHIM_FAIL=clGetDeviceIDs", "clGetDeviceIDs failed with CL_OUT_OF_RESOURCES (-5)", true},
    };
    const std::string moduleOnly =
        "ZARNET_SHIM_FAIL_FROM=" + std::filesystem::path(ZARNET_EFFECT_MODULE).filename().string();
    const auto dir = freshFolder("setup_fails");
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const ProgramResult r = runRender({"--width", "16", "--height", "16", "--frames", "0-2", "--format", "raw",
                                           "--out", c.name},
                                          dir, faultyRuntime(c.inModuleOnly ? std::vector<std::string>{c.fault, moduleOnly}
                                                                            : std::vector<std::string>{c.fault}));
        EXPECT_EQ(r.exitCode, 1) << r.err;
        const std::string said = "zarnet-render: frame 0: the effect's render failed with error ";
        const std::size_t at = r.err.find(said);
        ASSERT_NE(at, std::string::npos) << r.err;
        const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
        EXPECT_NE(line.find(std::string("the GPU could not be set up: ") + c.failure), std::string::npos) << line;
        EXPECT_EQ(r.err.find(" done"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / c.name / "frame_0000.raw"));
    }
    // The compiler's first line follows, indented under the error.
    const ProgramResult built = runRender(tiny({"--out", "log"}), dir, faultyRuntime({"ZARNET_SHIM_BROKEN_PROGRAM=1"}));
    const std::size_t said = built.err.find("the compiler said:\n  ");
    ASSERT_NE(said, std::string::npos) << built.err;
    const std::string first = built.err.substr(said, built.err.find('\n', said + 20) - said);
    EXPECT_NE(first.find("undeclared_value"), std::string::npos) << built.err;
}

// The program's own device query failing (not finding nothing) is no
// answer that there is no device: not even --allow-no-device renders
// transparent frames then, and listing fails with the same line.
TEST(Device, AFailingDeviceQueryStopsTheProgramNamingTheCall) {
    struct Case {
        const char* fault;
        const char* said;
    };
    const Case cases[] = {
        {"ZARNET_SHIM_FAIL=clGetPlatformIDs", "clGetPlatformIDs failed with -5 CL_OUT_OF_RESOURCES"},
        {"ZARNET_SHIM_FAIL=clGetDeviceIDs",
         "clGetDeviceIDs failed on the platform \"Portable Computing Language\" with -5 CL_OUT_OF_RESOURCES"},
    };
    const auto dir = freshFolder("query_fails");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string line = std::string("zarnet-render: cannot ask for the OpenCL devices: ") + c.said + "\n";
        for (const char* allow : {"--quiet", "--allow-no-device"}) {
            const ProgramResult r = runRender(tiny({allow, "--out", "frames"}), dir, faultyRuntime({c.fault}));
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_EQ(r.err, line);
            EXPECT_FALSE(std::filesystem::exists(dir / "frames"));
        }
        const ProgramResult listed = runRender({"--list-devices"}, dir, faultyRuntime({c.fault}));
        EXPECT_EQ(listed.exitCode, 1);
        EXPECT_EQ(listed.err, line);
    }
}

// A buffer refused for its size is not fatal: the render falls back to a quality that fits,
// succeeds, and writes all three frames.
TEST(Device, ADeviceWithoutRoomForTheQualityRendersALowerOneAndSaysSoOnce) {
    const auto dir = freshFolder("small_device");
    // Room for High's fine pair (1536 x 1536 float4), not for Ultra's or Extreme's.
    const std::string largest = "ZARNET_SHIM_LARGEST_BUFFER=" + std::to_string(1536ull * 1536 * 16);
    const ProgramResult r =
        runRender({"--width", "16", "--height", "16", "--frames", "0-2", "--format", "raw", "--set",
                   "Quality=Extreme", "--out", "small"},
                  dir, faultyRuntime({largest}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string warning =
        "zarnet-render: warning: frame 0: the GPU has no room for quality Extreme: frames asked at Extreme are "
        "rendered at High\n";
    EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
    // Equal first and last positions mean a single occurrence, although all three frames are
    // rendered below the quality asked.
    EXPECT_EQ(r.err.find("warning"), r.err.rfind("warning")) << "said once: " << r.err;
    for (const char* frame : {"frame_0000.raw", "frame_0001.raw", "frame_0002.raw"})
        EXPECT_TRUE(std::filesystem::exists(dir / "small" / frame)) << frame;

    // With room for it, the same render says nothing.
    const ProgramResult roomy = runRender({"--width", "16", "--height", "16", "--frames", "0-2", "--format", "raw",
                                           "--set", "Quality=Extreme", "--out", "roomy"},
                                          dir, faultyRuntime({}));
    // This run goes through the shim as well, without a limit, so the buffer limit is the one
    // difference that can account for the warning above.
    ASSERT_EQ(roomy.exitCode, 0) << roomy.err;
    EXPECT_EQ(roomy.err.find("warning"), std::string::npos) << roomy.err;
}

}  // namespace
}  // namespace zarnet::test
