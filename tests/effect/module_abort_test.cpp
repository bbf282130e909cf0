// The host's abort, asked before every simulation step: a cancelled frame
// stops at the step after the cancel, writes nothing, and the next frame
// renders as if nothing had happened.

#include <optional>
#include <vector>

#include "tests/effect/module_fixture.h"

namespace zarnet::testing {
namespace {

using standin::FrameResult;
using standin::HostApp;
using standin::Layer;
using standin::ParamValue;

// Frame 6 simulates 7 steps.
constexpr double FRAME = 6;
constexpr long STEPS = 7;

struct AbortCase {
    HostApp app;
    std::vector<long> callsBeforeCancel;  // abort calls the user lets pass, per cancelled frame
};

class HostAbort : public ::testing::TestWithParam<AbortCase> {};

TEST_P(HostAbort, TheFrameStopsWithinAStepWritesNothingAndTheNextFrameIsWhole) {
    auto host = loadedHost({.app = GetParam().app});
    standin::EffectInstance fx = host->createInstance();
    fx.setInputLayer(Layer::solid(64, 36));
    fx.setValue(ID_QUALITY, ParamValue::number(1));

    long calls = host->abortCalls();
    const FrameResult fresh = fx.renderFrame({.frame = FRAME});
    ASSERT_EQ(fresh.renderErr, PF_Err_NONE);
    EXPECT_FALSE(allZero(fresh.output));
    EXPECT_EQ(host->abortCalls() - calls, STEPS) << "asked once before each step";

    for (const long answeredBeforeCancel : GetParam().callsBeforeCancel) {
        SCOPED_TRACE(answeredBeforeCancel);
        host->abortAfter(answeredBeforeCancel);
        calls = host->abortCalls();
        const FrameResult cancelled = fx.renderFrame({.frame = FRAME});
        EXPECT_TRUE(cancelled.rendered);
        EXPECT_EQ(cancelled.renderErr, PF_Interrupt_CANCEL);
        EXPECT_EQ(host->abortCalls() - calls, answeredBeforeCancel + 1) << "not asked again after the cancel";
        EXPECT_TRUE(allZero(cancelled.output)) << "no partial frame";
    }

    host->abortAfter(std::nullopt);
    const FrameResult after = fx.renderFrame({.frame = FRAME});
    EXPECT_EQ(after.renderErr, PF_Err_NONE);
    EXPECT_EQ(after.output.bytes(), fresh.output.bytes());
    fx.setdown();
    EXPECT_TRUE(strictHostHappy(*host));
}

// After Effects: the user cancels before the first step, in the middle and
// before the last; Premiere Pro asks through the same path.
INSTANTIATE_TEST_SUITE_P(BothHosts, HostAbort,
                         ::testing::Values(AbortCase{HostApp::AfterEffects, {0, 3, STEPS - 1}},
                                           AbortCase{HostApp::PremierePro, {3}}),
                         [](const ::testing::TestParamInfo<AbortCase>& info) {
                             return info.param.app == HostApp::AfterEffects ? "AfterEffects" : "PremierePro";
                         });

}  // namespace
}  // namespace zarnet::testing
