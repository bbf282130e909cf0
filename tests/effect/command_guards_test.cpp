// Handlers called directly with a minimal host: inputs no host should send
// (a null plan, a time step of 0, an output world without pixels) end in an
// error code, never a crash or a reported success.

#include <gtest/gtest.h>

#include <vector>

#include "pipeline/param_positions.h"
#include "pipeline/plan_memory.h"
#include "pipeline/pre_render.h"
#include "pipeline/premiere_render.h"
#include "pipeline/smart_render.h"

namespace zarnet {
namespace {

// What the callbacks hand out and how often they were called. The tests read the counters to tell
// how far a command got before it returned.
struct MiniHost {
    PF_EffectWorld input{};
    PF_EffectWorld output{};
    int checkouts = 0;
    int mixes = 0;
    int paramCheckouts = 0;
};
// The callbacks are plain functions and carry no fixture pointer, so they reach the current test's
// host through this. It is set only between SetUp and TearDown.
MiniHost* host = nullptr;

// Only id 0 has pixels; another id gets a null world and still reports success.
PF_Err checkoutPixels(PF_ProgPtr, A_long id, PF_EffectWorld** world) {
    ++host->checkouts;
    *world = id == 0 ? &host->input : nullptr;
    return PF_Err_NONE;
}
PF_Err checkinPixels(PF_ProgPtr, A_long) { return PF_Err_NONE; }
PF_Err checkoutOutput(PF_ProgPtr, PF_EffectWorld** world) {
    *world = &host->output;
    return PF_Err_NONE;
}
// Succeeds with a zeroed result and adds to the same counter as the pixel checkout.
PF_Err checkoutLayer(PF_ProgPtr, PF_ParamIndex, A_long, const PF_RenderRequest*, A_long, A_long, A_u_long,
                     PF_CheckoutResult* result) {
    ++host->checkouts;
    *result = {};
    return PF_Err_NONE;
}
PF_Err mix(PF_ProgPtr, A_u_long, const void*) {
    ++host->mixes;
    return PF_Err_NONE;
}
PF_Err checkoutParam(PF_ProgPtr, PF_ParamIndex, A_long, A_long, A_u_long, PF_ParamDef* def) {
    ++host->paramCheckouts;
    *def = {};
    return PF_Err_NONE;
}
PF_Err checkinParam(PF_ProgPtr, PF_ParamDef*) { return PF_Err_NONE; }

class CommandGuards : public testing::Test {
protected:
    void SetUp() override {
        host = &mini;
        // Time 300 at 100 per frame is frame 3, and 3000 units per second make 30 frames per
        // second.
        in_data.time_step = 100;
        in_data.time_scale = 3000;
        in_data.current_time = 300;
        in_data.inter.checkout_param = checkoutParam;
        in_data.inter.checkin_param = checkinParam;
        // The order fixes the buffers' places: pixels[0] belongs to the input and pixels[1] to the
        // output.
        setWorld(mini.input, 8, 8);
        setWorld(mini.output, 8, 8);
        for (int i = 0; i < PARAM_COUNT; ++i) params[i] = &paramDefs[i];
    }
    void TearDown() override { host = nullptr; }

    void setWorld(PF_EffectWorld& world, int32_t width, int32_t height) {
        world.rowbytes = 4 * width;
        // Each call adds a buffer. When the outer vector grows, the inner ones are moved and keep
        // their storage, so data pointers set earlier stay valid. The 0xAB fill makes a write to
        // the output show.
        pixels.emplace_back(std::size_t(world.rowbytes) * height, 0xAB);
        world.data = reinterpret_cast<PF_PixelPtr>(pixels.back().data());
        world.width = width;
        world.height = height;
    }

    // Runs the render command with a plan of the caller's choice. The structures live on this
    // stack frame, so they are valid only during the call.
    PF_Err smart(void* plan) {
        PF_SmartRenderInput input{};
        input.pre_render_data = plan;
        PF_SmartRenderCallbacks cb{checkoutPixels, checkinPixels, checkoutOutput};
        PF_SmartRenderExtra extra{&input, &cb};
        return smartRender(in_data, out_data, extra, 0);
    }
    PF_Err pre(PF_PreRenderOutput& output) {
        PF_PreRenderInput input{};
        PF_PreRenderCallbacks cb{checkoutLayer, mix};
        PF_PreRenderExtra extra{&input, &output, &cb};
        return preRender(in_data, out_data, extra);
    }
    // This path takes its parameters and output world directly, without the smart render
    // callbacks.
    PF_Err premiereRender() { return renderFromParams(in_data, params, &mini.output); }

    MiniHost mini;
    std::vector<std::vector<uint8_t>> pixels;
    PF_InData in_data{};
    PF_OutData out_data{};
    PF_ParamDef paramDefs[PARAM_COUNT]{};
    PF_ParamDef* params[PARAM_COUNT]{};
};

TEST_F(CommandGuards, SmartRenderWithoutAPlanReportsDamage) {
    EXPECT_EQ(smart(nullptr), PF_Err_INTERNAL_STRUCT_DAMAGED);
    // The error has to come before any pixels are checked out.
    EXPECT_EQ(mini.checkouts, 0);
}

TEST_F(CommandGuards, OutputWorldWithoutPixelsIsAnErrorInBothRenderCommands) {
    // A real plan, so that the error can't come from the check for a null one.
    PlanPtr plan(allocatePlan());
    for (auto [width, height] : {std::pair{0, 8}, std::pair{8, 0}, std::pair{-4, 8}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        // Only the sizes change; the data pointer and row stride still describe the 8 x 8 buffer,
        // so the command has to judge by width and height.
        mini.output.width = width;
        mini.output.height = height;
        EXPECT_EQ(smart(plan.get()), PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_EQ(premiereRender(), PF_Err_BAD_CALLBACK_PARAM);
    }
    EXPECT_EQ(pixels[1][0], 0xAB);  // the output was left alone
}

TEST_F(CommandGuards, TimeStepZeroNamesNoFrame) {
    // The frame index is the current time divided by this step, so 0 leaves no frame to compute.
    in_data.time_step = 0;
    PF_PreRenderOutput output{};
    EXPECT_EQ(pre(output), PF_Err_BAD_CALLBACK_PARAM);
    // With no plan handed over there is nothing for the host to release, and nothing may have been
    // mixed into the frame's identity either.
    EXPECT_EQ(output.pre_render_data, nullptr);
    EXPECT_EQ(mini.mixes, 0);

    EXPECT_EQ(premiereRender(), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(mini.paramCheckouts, 0);
}

TEST_F(CommandGuards, PreRenderHandsThePlanWithItsReleaseFunction) {
    PF_PreRenderOutput output{};
    EXPECT_EQ(pre(output), PF_Err_NONE);
    // ASSERT ends the test here, since the lines below dereference the plan and call the release
    // function.
    ASSERT_NE(output.pre_render_data, nullptr);
    ASSERT_NE(output.delete_pre_render_data_func, nullptr);
    const auto* plan = static_cast<const RenderPlan*>(output.pre_render_data);
    // 300 / 100 = 3, and the path counts frame 0 as well, which makes 4.
    EXPECT_EQ(plan->frameIndex, 3);
    EXPECT_EQ(plan->pathLen, 4);
    EXPECT_EQ(mini.mixes, 2);  // frame index and path hash; no sequence data here
    // The test stands in for the host as owner of the plan, so it frees it through the function it
    // was given.
    output.delete_pre_render_data_func(output.pre_render_data);
}

}  // namespace
}  // namespace zarnet
