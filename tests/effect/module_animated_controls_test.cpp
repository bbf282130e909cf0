// Animated Controls "Act From Their Time On" through the whole module: each
// step takes the values of its own time, so keyed emission stops where its
// key says and the smoke already out drifts on; every frame is still the
// frame simulated from zero, in any order and in either host; a changed
// keyframe changes only the frames from its influence on; and frames in
// order cost one step each as the host hears them; a second source on
// only before a frame's own time still joins that frame's identity.
//
// Each case makes its own host: the module keeps one solver per process,
// which a host's global set-down releases, so a fresh host is a render from
// zero.

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "tests/effect/module_fixture.h"

namespace zarnet::testing {
namespace {

using standin::FrameResult;
using standin::HostApp;
using standin::Layer;
using standin::ParamValue;

constexpr int WHOLE_HISTORY = 1;   // Animated Controls' first choice
constexpr int FROM_THEIR_TIME = 2;  // its second

// The keyed-Intensity example scene (examples/keyed_intensity.json) on a
// small layer: Intensity 160 at frame 20 to 0 at frame 40.
constexpr int WIDTH = 160, HEIGHT = 90;
constexpr double KEY_ON = 20, KEY_OFF = 40;
constexpr int COLOR_MODE_COLOR = 2;

standin::EffectInstance keyedScene(standin::Host& host, int animatedControls) {
    standin::EffectInstance fx = host.createInstance();
    fx.setInputLayer(Layer::solid(WIDTH, HEIGHT));
    fx.setValue(ID_QUALITY, ParamValue::number(1));
    fx.setValue(ID_ANIMATED_CONTROLS, ParamValue::number(animatedControls));
    fx.setValue(ID_SOURCE_POINT, ParamValue::point(WIDTH * 0.5, HEIGHT * 0.8));
    fx.setKeyframe(ID_INTENSITY, KEY_ON, ParamValue::number(160));
    fx.setKeyframe(ID_INTENSITY, KEY_OFF, ParamValue::number(0));
    fx.setValue(ID_LIFE, ParamValue::number(100));
    fx.setValue(ID_BUOYANCY, ParamValue::number(60));
    fx.setValue(ID_COLOR_MODE, ParamValue::number(COLOR_MODE_COLOR));
    fx.setValue(ID_COLOR, ParamValue::color(0xe6, 0xec, 0xff));
    return fx;
}

double alphaSum(const standin::World& world) {
    double sum = 0;
    for (int y = 0; y < world.height(); ++y)
        for (int x = 0; x < world.width(); ++x) sum += world.pixel(x, y).alpha;
    return sum;
}

using Bytes = std::vector<std::uint8_t>;

// Frames 0 to `last` in order; each must render.
std::vector<FrameResult> framesInOrder(standin::EffectInstance& fx, int last) {
    std::vector<FrameResult> frames;
    for (int k = 0; k <= last; ++k) {
        frames.push_back(fx.renderFrame({.frame = double(k)}));
        EXPECT_EQ(frames.back().renderErr, PF_Err_NONE) << "frame " << k;
    }
    return frames;
}

// One frame of the scene in a host of its own, after `edit` changed the scene.
template <class Edit>
Bytes frameFromZero(int animatedControls, double frame, Edit edit, HostApp app = HostApp::AfterEffects) {
    auto host = loadedHost({.app = app});
    standin::EffectInstance fx = keyedScene(*host, animatedControls);
    edit(fx);
    const FrameResult result = fx.renderFrame({.frame = frame});
    EXPECT_EQ(result.renderErr, PF_Err_NONE);
    fx.setdown();
    EXPECT_TRUE(strictHostHappy(*host));
    return result.output.bytes();
}
Bytes frameFromZero(int animatedControls, double frame) {
    return frameFromZero(animatedControls, frame, [](standin::EffectInstance&) {});
}

// Force only scales what the source emits (the launch velocity is Force
// times Intensity), so a Force key can change a frame only through steps
// that emit. Force 60 (its default) up to frame 40, 200 from 41 on.
void forceUpAfterKeyOff(standin::EffectInstance& fx) {
    fx.setKeyframe(ID_FORCE, KEY_OFF, ParamValue::number(60));
    fx.setKeyframe(ID_FORCE, KEY_OFF + 1, ParamValue::number(200));
}
void intensityConstant(standin::EffectInstance& fx) { fx.setValue(ID_INTENSITY, ParamValue::number(160)); }

TEST(AnimatedControlsFromTheirTime, KeyedOffEmissionKeepsTheSmokeAlreadyOut) {
    std::vector<FrameResult> fromTheirTime;
    {
        auto host = loadedHost();
        standin::EffectInstance fx = keyedScene(*host, FROM_THEIR_TIME);
        fromTheirTime = framesInOrder(fx, 45);
        fx.setdown();
        EXPECT_TRUE(strictHostHappy(*host));
    }
    const double at20 = alphaSum(fromTheirTime[20].output);
    const double at45 = alphaSum(fromTheirTime[45].output);
    ASSERT_GT(at20, 0.0);
    EXPECT_GE(at45, at20 / 3) << "the smoke emitted up to frame 40 drifts on";

    // Nothing is emitted after frame 40: Force raised from frame 41 on leaves
    // frame 45 byte for byte as it was...
    const Bytes forceRaised = frameFromZero(FROM_THEIR_TIME, 45, forceUpAfterKeyOff);
    EXPECT_EQ(forceRaised, fromTheirTime[45].output.bytes());
    // ...while with Intensity held at 160 the same Force key does show.
    const Bytes emitting = frameFromZero(FROM_THEIR_TIME, 45, intensityConstant);
    const Bytes emittingForceRaised = frameFromZero(FROM_THEIR_TIME, 45, [](standin::EffectInstance& fx) {
        intensityConstant(fx);
        forceUpAfterKeyOff(fx);
    });
    EXPECT_NE(emittingForceRaised, emitting);

    // The whole-history choice replays frame 45 with Intensity 0 throughout.
    auto host = loadedHost();
    standin::EffectInstance fx = keyedScene(*host, WHOLE_HISTORY);
    const FrameResult whole = fx.renderFrame({.frame = 45});
    EXPECT_EQ(whole.renderErr, PF_Err_NONE);
    EXPECT_LT(alphaSum(whole.output), at20 / 100) << "the whole history at Intensity 0 shows no smoke";
    fx.setdown();
    EXPECT_TRUE(strictHostHappy(*host));
}

TEST(AnimatedControlsFromTheirTime, EachFrameEqualsItsRenderAloneInAnyOrder) {
    constexpr int LAST = 47;
    std::vector<Bytes> inOrder;
    {
        auto host = loadedHost();
        standin::EffectInstance fx = keyedScene(*host, FROM_THEIR_TIME);
        for (const FrameResult& frame : framesInOrder(fx, LAST)) inOrder.push_back(frame.output.bytes());
        fx.setdown();
    }
    // Before the keys, on the ramp, at the last key, after it.
    for (const int frame : {12, 21, 33, 40, LAST}) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(frameFromZero(FROM_THEIR_TIME, frame), inOrder[std::size_t(frame)]);
    }
    auto host = loadedHost();
    standin::EffectInstance fx = keyedScene(*host, FROM_THEIR_TIME);
    for (const int frame : {LAST, 21, 40, 33, 45, 2, 46, 12, LAST, 0}) {
        SCOPED_TRACE(frame);
        const FrameResult scrubbed = fx.renderFrame({.frame = double(frame)});
        EXPECT_EQ(scrubbed.renderErr, PF_Err_NONE);
        EXPECT_EQ(scrubbed.output.bytes(), inOrder[std::size_t(frame)]);
    }
    fx.setdown();
    EXPECT_TRUE(strictHostHappy(*host));
}

// The step counts the host hears: the effect asks the abort once before
// each step, and tells the progress callback 0 before the first and the
// total after the last.
struct StepCounter {
    std::vector<std::tuple<double, A_long, A_long>> heard;  // frame, count, total
    std::unique_ptr<standin::Host> host;

    explicit StepCounter(HostApp app = HostApp::AfterEffects) {
        host = loadedHost({.app = app, .progress = [this](double frame, A_long count, A_long total) {
                               heard.emplace_back(frame, count, total);
                           }});
    }
    // Renders the frame; the steps it ran, by the abort calls, and checks the
    // progress said the same.
    std::int64_t stepsFor(standin::EffectInstance& fx, double frame, FrameResult* result = nullptr,
                          standin::Depth depth = standin::Depth::Bits8) {
        heard.clear();
        const std::int64_t before = host->abortCalls();
        FrameResult rendered = fx.renderFrame({.frame = frame, .depth = depth});
        EXPECT_EQ(rendered.renderErr, PF_Err_NONE) << "frame " << frame;
        const std::int64_t steps = host->abortCalls() - before;
        if (steps > 0) {
            EXPECT_EQ(heard.size(), std::size_t(steps) + 1) << "frame " << frame;
            if (!heard.empty()) {
                EXPECT_EQ(heard.back(), std::make_tuple(frame, A_long(steps), A_long(steps)));
            }
        }
        if (result) *result = std::move(rendered);
        return steps;
    }
};

// Five controls the simulation reads, each keyed over the frames rendered.
void fiveKeyedControls(standin::EffectInstance& fx) {
    fx.setKeyframe(ID_INTENSITY, 0, ParamValue::number(160));
    fx.setKeyframe(ID_INTENSITY, 12, ParamValue::number(20));
    fx.setKeyframe(ID_FORCE, 0, ParamValue::number(20));
    fx.setKeyframe(ID_FORCE, 12, ParamValue::number(200));
    fx.setKeyframe(ID_BUOYANCY, 0, ParamValue::number(10));
    fx.setKeyframe(ID_BUOYANCY, 12, ParamValue::number(90));
    fx.setKeyframe(ID_WIND_X, 0, ParamValue::number(-50));
    fx.setKeyframe(ID_WIND_X, 12, ParamValue::number(50));
    fx.setKeyframe(ID_COLOR, 0, ParamValue::color(255, 0, 0));
    fx.setKeyframe(ID_COLOR, 12, ParamValue::color(0, 0, 255));
}

class StepsInOrder : public ::testing::TestWithParam<HostApp> {};

TEST_P(StepsInOrder, OneStepPerFrameWithFiveAnimatedControls) {
    StepCounter counter(GetParam());
    standin::EffectInstance fx = keyedScene(*counter.host, FROM_THEIR_TIME);
    fiveKeyedControls(fx);
    for (int frame = 0; frame <= 12; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(counter.stepsFor(fx, frame), 1);
    }
    EXPECT_EQ(counter.stepsFor(fx, 12), 0) << "the same frame again only shades";

    // For contrast: the whole-history choice replays every step with the
    // frame's own values whenever a keyed value moved since the last frame.
    fx.setValue(ID_ANIMATED_CONTROLS, ParamValue::number(WHOLE_HISTORY));
    EXPECT_EQ(counter.stepsFor(fx, 11), 12);
    EXPECT_EQ(counter.stepsFor(fx, 12), 13);
    fx.setdown();
    EXPECT_TRUE(strictHostHappy(*counter.host));
}

INSTANTIATE_TEST_SUITE_P(BothHosts, StepsInOrder, ::testing::Values(HostApp::AfterEffects, HostApp::PremierePro),
                         [](const ::testing::TestParamInfo<HostApp>& info) {
                             return info.param == HostApp::AfterEffects ? "AfterEffects" : "PremierePro";
                         });

// A key added between two renders of one session: Color, the scene's
// colour throughout before, keyed to it at frame 30 and to red at 40, so its
// first influence is step 31, whose emission frame 31 already shows.
TEST(AnimatedControlsFromTheirTime, AChangedKeyChangesTheFramesFromItsInfluenceOn) {
    constexpr int LAST = 36, BEFORE = 30;
    const auto keyColourToRed = [](standin::EffectInstance& fx) {
        fx.setKeyframe(ID_COLOR, BEFORE, ParamValue::color(0xe6, 0xec, 0xff));
        fx.setKeyframe(ID_COLOR, 40, ParamValue::color(255, 0, 0));
    };
    StepCounter counter;
    standin::EffectInstance fx = keyedScene(*counter.host, FROM_THEIR_TIME);
    std::vector<FrameResult> old(LAST + 1);
    // In float, so that the first changed step shows however little it emits.
    constexpr standin::Depth FLOAT = standin::Depth::Bits32;
    for (int frame = 0; frame <= LAST; ++frame) counter.stepsFor(fx, frame, &old[std::size_t(frame)], FLOAT);

    keyColourToRed(fx);
    for (int frame = 0; frame <= LAST; ++frame) {
        SCOPED_TRACE(frame);
        const Bytes identity = fx.preRenderOnly({.frame = double(frame)}).identity;
        if (frame <= BEFORE)
            EXPECT_EQ(identity, old[std::size_t(frame)].identity) << "the host keeps its cached frame";
        else
            EXPECT_NE(identity, old[std::size_t(frame)].identity);
    }

    // Going back to frame 30 restores the latest copy at or before it
    // (copies are kept after every fourth step: 3, 7, ... 27) rather than
    // starting over, and gives the frame as before.
    FrameResult again;
    EXPECT_EQ(counter.stepsFor(fx, BEFORE, &again, FLOAT), BEFORE - 27);
    EXPECT_EQ(again.output.bytes(), old[BEFORE].output.bytes());
    std::vector<Bytes> changed;
    for (int frame = BEFORE + 1; frame <= LAST; ++frame) {
        SCOPED_TRACE(frame);
        FrameResult now;
        EXPECT_EQ(counter.stepsFor(fx, frame, &now, FLOAT), 1);
        EXPECT_NE(now.output.bytes(), old[std::size_t(frame)].output.bytes());
        changed.push_back(now.output.bytes());
    }
    // Back to frame 35: from the copy after step 35 taken under the new key,
    // not the one the first run left.
    FrameResult back;
    EXPECT_EQ(counter.stepsFor(fx, 35, &back, FLOAT), 0);
    EXPECT_EQ(back.output.bytes(), changed[35 - BEFORE - 1]);
    fx.setdown();
    EXPECT_TRUE(strictHostHappy(*counter.host));
    counter.host.reset();

    // The session's frames are those of the changed keys simulated from zero.
    auto fresh = loadedHost();
    standin::EffectInstance alone = keyedScene(*fresh, FROM_THEIR_TIME);
    keyColourToRed(alone);
    EXPECT_EQ(alone.renderFrame({.frame = LAST, .depth = FLOAT}).output.bytes(), changed.back());
}

// A second source keyed on at frame 0 and off from frame 10: what it
// emitted until then is still in frame 20, though it is off there.
constexpr double POINT2_OFF = 10, LATER = 20;
void secondSourceOnEarlier(standin::EffectInstance& fx) {
    fx.setKeyframe(ID_ENABLE_POINT2, 0, ParamValue::number(1));
    fx.setKeyframe(ID_ENABLE_POINT2, POINT2_OFF, ParamValue::number(0));
}
void secondSourceAt(standin::EffectInstance& fx, double x) {
    fx.setValue(ID_SOURCE_POINT2, ParamValue::point(x, HEIGHT * 0.8));
}

TEST(AnimatedControlsFromTheirTime, ASecondSourceOnEarlierJoinsTheIdentityOfAFrameItIsOffIn) {
    struct Case {
        const char* name;
        int animatedControls;
        bool onEarlier;
        bool pointShapesTheFrame;
    };
    const Case cases[] = {
        {"from their time, on until frame 10", FROM_THEIR_TIME, true, true},
        {"from their time, never on", FROM_THEIR_TIME, false, false},
        {"whole history, on until frame 10: off at the frame's time is off throughout", WHOLE_HISTORY, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = loadedHost();
        standin::EffectInstance fx = keyedScene(*host, c.animatedControls);
        if (c.onEarlier) secondSourceOnEarlier(fx);
        secondSourceAt(fx, WIDTH * 0.2);
        const Bytes left = fx.preRenderOnly({.frame = LATER}).identity;
        secondSourceAt(fx, WIDTH * 0.8);
        const Bytes right = fx.preRenderOnly({.frame = LATER}).identity;
        EXPECT_EQ(left != right, c.pointShapesTheFrame) << "moving Source Point 2 changes the frame's identity";
        fx.setdown();
        EXPECT_TRUE(strictHostHappy(*host));
    }
    // The host would otherwise give the cached frame of the old point: the
    // point does show in the frame.
    const auto at = [](double x) {
        return [x](standin::EffectInstance& fx) {
            secondSourceOnEarlier(fx);
            secondSourceAt(fx, x);
        };
    };
    EXPECT_NE(frameFromZero(FROM_THEIR_TIME, LATER, at(WIDTH * 0.2)),
              frameFromZero(FROM_THEIR_TIME, LATER, at(WIDTH * 0.8)));
}

// Premiere Pro has no AEGP suites: the module samples every control through
// the parameter checkouts there too, so its frames are After Effects' frames.
TEST(AnimatedControlsFromTheirTime, PremiereProGivesAfterEffectsFrames) {
    std::vector<Bytes> frames[2];
    for (const HostApp app : {HostApp::AfterEffects, HostApp::PremierePro}) {
        auto host = loadedHost({.app = app});
        standin::EffectInstance fx = keyedScene(*host, FROM_THEIR_TIME);
        for (const FrameResult& frame : framesInOrder(fx, 45)) frames[app == HostApp::PremierePro].push_back(frame.output.bytes());
        fx.setdown();
        EXPECT_TRUE(strictHostHappy(*host));
    }
    for (const int frame : {20, 30, 40, 45}) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(frames[1][std::size_t(frame)], frames[0][std::size_t(frame)]);
    }
    EXPECT_EQ(frameFromZero(FROM_THEIR_TIME, 45, [](standin::EffectInstance&) {}, HostApp::PremierePro), frames[0][45]);
}

}  // namespace
}  // namespace zarnet::testing
