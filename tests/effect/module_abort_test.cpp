// The host's abort, asked before every simulation step: a cancelled frame
// stops at the step after the cancel, writes nothing, and the next frame
// goes on from the steps run before the cancel. The host's progress
// callback hears the steps done of the steps needed, and its cancel answer
// stops the frame the same way.

#include <atomic>
#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "tests/effect/module_fixture.h"

namespace zarnet::testing {
namespace {

using standin::FrameResult;
using standin::HostApp;
using standin::Layer;
using standin::ParamValue;

// Frame 6 simulates 7 steps from zero; each later frame here is STEPS past
// the furthest one simulated, so it needs STEPS steps too.
constexpr double FRAME = 6;
constexpr long STEPS = 7;

struct AbortCase {
    HostApp app;
    std::vector<long> callsBeforeCancel;  // abort calls the user lets pass, per cancelled frame
};

using Heard = std::vector<std::tuple<double, A_long, A_long>>;  // frame, count, total

Heard countsOf(double frame, A_long from, A_long to, A_long total) {
    Heard heard;
    for (A_long count = from; count <= to; ++count) heard.emplace_back(frame, count, total);
    return heard;
}

class HostAbort : public ::testing::TestWithParam<AbortCase> {};

TEST_P(HostAbort, TheFrameStopsWithinAStepWritesNothingAndTheNextRunGoesOnFromTheStop) {
    std::atomic<bool> cancel{false};  // the user's cancel, as the progress callback answers it
    Heard heard;
    A_long cancelAtCount = -1;
    const auto listen = [&](double frame, A_long count, A_long total) {
        heard.emplace_back(frame, count, total);
        if (count == cancelAtCount) cancel = true;
    };
    auto host = loadedHost({.app = GetParam().app, .abortFlag = &cancel, .progress = listen});
    standin::EffectInstance fx = host->createInstance();
    fx.setInputLayer(Layer::solid(64, 36));
    fx.setValue(ID_QUALITY, ParamValue::number(1));

    std::int64_t calls = host->abortCalls();
    const FrameResult fresh = fx.renderFrame({.frame = FRAME});
    ASSERT_EQ(fresh.renderErr, PF_Err_NONE);
    EXPECT_FALSE(allZero(fresh.output));
    EXPECT_EQ(host->abortCalls() - calls, STEPS) << "asked once before each step";
    EXPECT_EQ(heard, countsOf(FRAME, 0, STEPS, STEPS)) << "from 0 before the first step to the total after the last";

    double furthest = FRAME;
    for (const long answeredBeforeCancel : GetParam().callsBeforeCancel) {
        SCOPED_TRACE(answeredBeforeCancel);
        const double frame = furthest + STEPS;
        host->abortAfter(answeredBeforeCancel);
        calls = host->abortCalls();
        const FrameResult cancelled = fx.renderFrame({.frame = frame});
        EXPECT_TRUE(cancelled.rendered);
        EXPECT_EQ(cancelled.renderErr, PF_Interrupt_CANCEL);
        EXPECT_EQ(host->abortCalls() - calls, answeredBeforeCancel + 1) << "not asked again after the cancel";
        EXPECT_TRUE(allZero(cancelled.output)) << "no partial frame";

        host->abortAfter(std::nullopt);
        calls = host->abortCalls();
        heard.clear();
        EXPECT_EQ(fx.renderFrame({.frame = frame}).renderErr, PF_Err_NONE);
        const long rest = STEPS - answeredBeforeCancel;
        EXPECT_EQ(host->abortCalls() - calls, rest) << "the steps run before the cancel are kept";
        EXPECT_EQ(heard, countsOf(frame, 0, A_long(rest), A_long(rest)));
        furthest = frame;
    }

    // The progress callback's cancel answer stops the frame the same way,
    // before the abort is asked.
    const double frame = furthest + STEPS;
    heard.clear();
    cancelAtCount = 3;
    calls = host->abortCalls();
    const FrameResult cancelled = fx.renderFrame({.frame = frame});
    EXPECT_EQ(cancelled.renderErr, PF_Interrupt_CANCEL);
    EXPECT_TRUE(allZero(cancelled.output)) << "no partial frame";
    EXPECT_EQ(heard, countsOf(frame, 0, 3, STEPS));
    EXPECT_EQ(host->abortCalls() - calls, 3);

    // Back at the first frame (from a kept copy), as if nothing had happened.
    cancel = false;
    cancelAtCount = -1;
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
