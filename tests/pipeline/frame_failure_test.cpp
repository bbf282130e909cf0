// A frame on a recorded runtime that fails one chosen OpenCL call: whichever
// call of the frame fails (argument binding, launch, upload, zeroing write,
// read-back, wait or the output buffer's creation), the host gets an error
// and the output is left cleared. The same for a set-up on that runtime
// that fails at any call: every frame after it is an error naming the call,
// not a transparent success. Without a runtime, platform or device the frame
// stays transparent and succeeds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "gpu/cl_api.h"
#include "pipeline/frame_render.h"
#include "tests/support/cl_recorder.h"

namespace zarnet::test {
namespace {

constexpr int32_t WIDTH = 64;
constexpr int32_t HEIGHT = 32;
constexpr int32_t ROWBYTES = WIDTH * 4;
constexpr uint8_t STALE = 0x5A;

class FrameFailure : public ::testing::Test {
protected:
    FrameFailure() {
        plan.frameIndex = 1;  // two steps
        plan.frameDuration = 1.0f / 30.0f;
        SimSettings& s = plan.settings;
        s.quality = 2;
        s.simSpeed = 1.0f;
        s.turb_strength = 0.5f;
        s.cellLife = 1.0f;
        s.bloomIntensity = 0.5f;
        layerPixels.assign(16 * 16 * 4, 255);
        layer.data = reinterpret_cast<PF_PixelPtr>(layerPixels.data());
        layer.width = 16;
        layer.height = 16;
        layer.rowbytes = 16 * 4;
    }

    void withLayers() {
        plan.settings.hasSourceLayer = true;
        plan.settings.hasCollider = true;
        layers.source = &layer;
        layers.collider = [this] { return &layer; };
    }

    // Renders into an output holding stale bytes, which only the shading
    // would replace: on success the (recorded) read-back leaves them, on
    // failure the frame must be cleared.
    PF_Err render(Solver& solver, FrameNotice* notice = nullptr) {
        pixels.assign(std::size_t(ROWBYTES) * HEIGHT, STALE);
        PF_EffectWorld output{};
        output.data = reinterpret_cast<PF_PixelPtr>(pixels.data());
        output.width = WIDTH;
        output.height = HEIGHT;
        output.rowbytes = ROWBYTES;
        return renderPlanToOutput(solver, plan, plan.settings, output, layers, 1.0f, {}, notice);
    }
    // A context whose fine pair already holds the plan's quality (High): the
    // frame makes no buffer but its output.
    static SolverContext holdingHigh() {
        SolverContext ctx = fakeReadyContext();
        ctx.fineEdge = 1536;
        return ctx;
    }
    bool cleared() const { return std::all_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b == 0; }); }

    // Every call of the frame, one at a time, failing with error.
    void failEachCall(ClCall call, cl_int error, PF_Err expected) {
        int calls = 0;
        {
            ClRecorder clean;
            Solver solver{holdingHigh()};
            ASSERT_EQ(render(solver), PF_Err_NONE);
            calls = clean.calls[int(call)];
        }
        ASSERT_GT(calls, 0);
        for (int n = 0; n < calls; ++n) {
            ClRecorder recorder;
            recorder.failCall(call, n, error);
            Solver solver{holdingHigh()};
            SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls));
            EXPECT_EQ(render(solver), expected);
            EXPECT_TRUE(cleared());
        }
    }

    RenderPlan plan;
    FrameLayers layers;
    PF_EffectWorld layer{};
    std::vector<uint8_t> layerPixels;
    std::vector<uint8_t> pixels;
};

TEST_F(FrameFailure, AnyFailingCallGivesTheHostAnError) {
    struct Case {
        const char* name;
        ClCall call;
        cl_int error;
        PF_Err expected;
    };
    const Case table[] = {
        {"argument binding", ClCall::setArg, CL_INVALID_ARG_SIZE, PF_Err_INTERNAL_STRUCT_DAMAGED},
        {"kernel launch", ClCall::launch, CL_INVALID_KERNEL_ARGS, PF_Err_INTERNAL_STRUCT_DAMAGED},
        {"launch out of resources", ClCall::launch, CL_OUT_OF_RESOURCES, PF_Err_OUT_OF_MEMORY},
        {"zeroing fill", ClCall::fill, CL_INVALID_COMMAND_QUEUE, PF_Err_INTERNAL_STRUCT_DAMAGED},
        {"read-back", ClCall::read, CL_INVALID_COMMAND_QUEUE, PF_Err_INTERNAL_STRUCT_DAMAGED},
        {"wait", ClCall::finish, CL_OUT_OF_HOST_MEMORY, PF_Err_OUT_OF_MEMORY},
        {"output buffer", ClCall::createBuffer, CL_MEM_OBJECT_ALLOCATION_FAILURE, PF_Err_OUT_OF_MEMORY},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        failEachCall(c.call, c.error, c.expected);
    }
}

TEST_F(FrameFailure, FailedMapUploadGivesTheHostAnError) {
    withLayers();
    failEachCall(ClCall::write, CL_MEM_OBJECT_ALLOCATION_FAILURE, PF_Err_OUT_OF_MEMORY);
}

TEST_F(FrameFailure, WithoutADeviceTheFrameStaysTransparentAndSucceeds) {
    ClRecorder recorder;
    Solver solver;  // global set-up found no usable device
    EXPECT_EQ(render(solver), PF_Err_NONE);
    for (int n : recorder.calls) EXPECT_EQ(n, 0);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b == STALE; }))
        << "the caller's cleared frame is left as it is";
}

// Each call of a set-up on the recorded runtime, failing once; then the
// frame. Fills and waits come first in the frame (set-up zeroes with writes).
TEST_F(FrameFailure, ADeviceThatFailsToSetUpMakesEveryFrameAnError) {
    struct Case {
        const char* name;
        ClCall call;
        int n;
        cl_int error;
        PF_Err expected;
        const char* failure;  // as the notice names it; empty: set-up succeeded
    };
    const Case table[] = {
        {"context", ClCall::createContext, 0, CL_OUT_OF_HOST_MEMORY, PF_Err_OUT_OF_MEMORY,
         "clCreateContext failed with CL_OUT_OF_HOST_MEMORY (-6)"},
        {"queue", ClCall::createQueue, 0, CL_INVALID_DEVICE, PF_Err_INTERNAL_STRUCT_DAMAGED,
         "clCreateCommandQueue failed with CL_INVALID_DEVICE (-33)"},
        {"program", ClCall::createProgram, 0, CL_INVALID_VALUE, PF_Err_INTERNAL_STRUCT_DAMAGED,
         "clCreateProgramWithSource failed with CL_INVALID_VALUE (-30)"},
        {"build", ClCall::build, 0, CL_BUILD_PROGRAM_FAILURE, PF_Err_INTERNAL_STRUCT_DAMAGED,
         "clBuildProgram failed with CL_BUILD_PROGRAM_FAILURE (-11)"},
        {"first kernel", ClCall::createKernel, 0, CL_INVALID_KERNEL_NAME, PF_Err_INTERNAL_STRUCT_DAMAGED,
         "clCreateKernel zarnet_inject failed with CL_INVALID_KERNEL_NAME (-46)"},
        {"last kernel", ClCall::createKernel, 16, CL_OUT_OF_RESOURCES, PF_Err_OUT_OF_MEMORY,
         "clCreateKernel zarnet_turbulence_lattice failed with CL_OUT_OF_RESOURCES (-5)"},
        {"first buffer", ClCall::createBuffer, 0, CL_MEM_OBJECT_ALLOCATION_FAILURE, PF_Err_OUT_OF_MEMORY,
         "clCreateBuffer vel failed with CL_MEM_OBJECT_ALLOCATION_FAILURE (-4)"},
        {"last buffer", ClCall::createBuffer, 18, CL_INVALID_BUFFER_SIZE, PF_Err_INTERNAL_STRUCT_DAMAGED,
         "clCreateBuffer turbLatticeOut failed with CL_INVALID_BUFFER_SIZE (-61)"},
        {"first zeroing write", ClCall::write, 0, CL_OUT_OF_RESOURCES, PF_Err_OUT_OF_MEMORY,
         "clEnqueueWriteBuffer vel failed with CL_OUT_OF_RESOURCES (-5)"},
        {"last zeroing write", ClCall::write, 11, CL_INVALID_COMMAND_QUEUE, PF_Err_INTERNAL_STRUCT_DAMAGED,
         "clEnqueueWriteBuffer turbLatticeOut failed with CL_INVALID_COMMAND_QUEUE (-36)"},
        {"first fill", ClCall::fill, 0, CL_INVALID_COMMAND_QUEUE, PF_Err_INTERNAL_STRUCT_DAMAGED, ""},
        {"first wait", ClCall::finish, 0, CL_OUT_OF_RESOURCES, PF_Err_OUT_OF_MEMORY, ""},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        ClRecorder recorder;
        recorder.failCall(c.call, c.n, c.error);
        Solver solver;
        SolverContext& ctx = solver.context;
        ctx.initializeWith(productProgram(), OPENCL_LIBRARY);
        ASSERT_EQ(ctx.ready, *c.failure == '\0');
        if (!ctx.ready) {
            // All or nothing: what the failed set-up made was released.
            std::vector<const void*> made = recorder.madeObjects, released = recorder.releasedObjects;
            std::sort(made.begin(), made.end());
            std::sort(released.begin(), released.end());
            EXPECT_EQ(made, released);
            EXPECT_EQ(recorder.createdBuffers.size(), recorder.releasedBuffers.size());
        }
        // Twice: a failed set-up is not tried again, and each frame says why;
        // after a set-up that worked, the frame's failure was that frame's alone.
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            const int calls = std::accumulate(std::begin(recorder.calls), std::end(recorder.calls), 0);
            FrameNotice notice;
            if (ctx.ready && frame == 1) {
                EXPECT_EQ(render(solver, &notice), PF_Err_NONE);
                EXPECT_EQ(notice.renderedQuality, plan.settings.quality) << "no quality was given up";
                continue;
            }
            EXPECT_EQ(render(solver, &notice), c.expected);
            EXPECT_TRUE(cleared());
            EXPECT_EQ(notice.setupFailure, c.failure);
            EXPECT_EQ(notice.buildLog, c.call == ClCall::build ? recorder.buildLog : "");
            if (!ctx.ready) {
                EXPECT_EQ(std::accumulate(std::begin(recorder.calls), std::end(recorder.calls), 0), calls)
                    << "the frame asked nothing of the runtime";
            }
        }
        ctx.release();
    }
}

TEST_F(FrameFailure, WithoutARuntimePlatformOrDeviceFramesStayTransparentAndSucceed) {
    struct Case {
        const char* name;
        const char* library;
        bool noPlatform, noDevice;
    };
    for (const Case c : {Case{"no runtime library", "libzarnet-no-such-runtime.so.1", false, false},
                         Case{"no platform", OPENCL_LIBRARY, true, false},
                         Case{"no device", OPENCL_LIBRARY, false, true}}) {
        SCOPED_TRACE(c.name);
        ClRecorder recorder;
        recorder.noPlatform = c.noPlatform;
        recorder.noDevice = c.noDevice;
        Solver solver;
        SolverContext& ctx = solver.context;
        EXPECT_FALSE(ctx.initializeWith(productProgram(), c.library));
        EXPECT_EQ(ctx.setupFault, SetupFault::noDevice);
        EXPECT_TRUE(recorder.madeObjects.empty());
        FrameNotice notice;
        EXPECT_EQ(render(solver, &notice), PF_Err_NONE);
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b == STALE; }))
            << "the caller's cleared frame is left as it is";
        EXPECT_EQ(notice.setupFailure, "");
    }
}

}  // namespace
}  // namespace zarnet::test
