// A frame on a recorded runtime that fails one chosen OpenCL call: whichever
// call of the frame fails (argument binding, launch, upload, zeroing write,
// read-back, wait or the output buffer's creation), the host gets an error
// and the output is left cleared. Without a ready context the frame stays
// transparent and succeeds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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
    PF_Err render(SolverContext& ctx) {
        pixels.assign(std::size_t(ROWBYTES) * HEIGHT, STALE);
        PF_EffectWorld output{};
        output.data = reinterpret_cast<PF_PixelPtr>(pixels.data());
        output.width = WIDTH;
        output.height = HEIGHT;
        output.rowbytes = ROWBYTES;
        return renderPlanToOutput(ctx, plan, plan.settings, output, layers, 1.0f);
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
            SolverContext ctx = holdingHigh();
            ASSERT_EQ(render(ctx), PF_Err_NONE);
            calls = clean.calls[int(call)];
        }
        ASSERT_GT(calls, 0);
        for (int n = 0; n < calls; ++n) {
            ClRecorder recorder;
            recorder.failCall(call, n, error);
            SolverContext ctx = holdingHigh();
            SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls));
            EXPECT_EQ(render(ctx), expected);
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
    SolverContext ctx;  // global set-up found no usable device
    EXPECT_EQ(render(ctx), PF_Err_NONE);
    for (int n : recorder.calls) EXPECT_EQ(n, 0);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b == STALE; }))
        << "the caller's cleared frame is left as it is";
}

}  // namespace
}  // namespace zarnet::test
