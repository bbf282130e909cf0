#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <thread>
#include <tuple>
#include <vector>

#include "standin/host.h"
#include "tests/standin/fake_effect.h"

namespace zarnet::standin {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace fake = standin::fake;

// RTLD_NOLOAD yields a handle only if the module is already loaded, so a Host must exist before
// this is called. The dlclose gives back the extra reference and leaves the host's own. The
// assertion ends this helper alone, not the test that called it.
void setMode(unsigned mode) {
    // The host holds the module open, so this reaches the same copy.
    void* module = dlopen(FAKE_EFFECT_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    reinterpret_cast<FakeEffectSetModeFunc>(dlsym(module, "fakeEffectSetMode"))(mode);
    dlclose(module);
}

// Copies the struct before giving the module back, because the pointer leads into the module's own
// memory. Call it when no frame is rendering, as nothing here takes the module's lock.
fake::Placement lastPlacement() {
    void* module = dlopen(FAKE_EFFECT_PATH, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(module, nullptr);
    using Func = const fake::Placement* (*)();
    const fake::Placement placement = *reinterpret_cast<Func>(dlsym(module, "fakeEffectPlacement"))();
    dlclose(module);
    return placement;
}

// A Probe is 84 bytes: 8 for the double, 72 for eighteen 32-bit integers and 4 for the tint. The
// copy is cut to the shorter of the two sizes, so an identity of the wrong length fails the
// expectation without being read past its end, and fields it does not reach stay zero.
fake::Probe probeOf(const FrameResult& frame) {
    fake::Probe probe{};
    EXPECT_EQ(frame.identity.size(), sizeof probe);
    std::memcpy(&probe, frame.identity.data(), std::min(sizeof probe, frame.identity.size()));
    return probe;
}

// A host with the fake module loaded, set up and its controls declared.
class FakeHostTest : public ::testing::Test {
protected:
    // The order matters: the host must have loaded the module for setMode to find it, and the mask
    // must be clear before global set-up, which already reads it.
    explicit FakeHostTest(HostOptions options = {}) : host(FAKE_EFFECT_PATH, options) {
        setMode(0);
        host.globalSetup();
        host.paramsSetup();
    }
    // The body runs before the host member is destroyed, so the module is still loaded here, and
    // the mask does not carry over into the next test.
    ~FakeHostTest() override { setMode(0); }
    Host host;
};

TEST(ModuleLoadingTest, MissingFileAndMissingEntryPointAreReportedByName) {
    try {
        Host host("/nonexistent/Effect.so");
        FAIL() << "loaded a module that does not exist";
    } catch (const ModuleError& e) {
        EXPECT_THAT(e.what(), HasSubstr("/nonexistent/Effect.so"));
    }
    try {
        Host host(NO_ENTRY_MODULE_PATH);
        FAIL() << "accepted a module without EffectMain";
    } catch (const ModuleError& e) {
        EXPECT_THAT(e.what(), HasSubstr("EffectMain"));
    }
}

// A bare file name is a file in the working folder, not a name for the
// loader to look up on its library path.
TEST(ModuleLoadingTest, BareFileNameLoadsFromTheWorkingFolder) {
    const std::filesystem::path module = FAKE_EFFECT_PATH;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(module.parent_path());
    try {
        Host host(module.filename().string());
        EXPECT_EQ(host.globalSetup().err, PF_Err_NONE);
    } catch (const ModuleError& e) {
        // Caught here so that the line below still restores the working folder, which the whole
        // process shares.
        ADD_FAILURE() << e.what();
    }
    std::filesystem::current_path(previous);
}

TEST_F(FakeHostTest, KeepsDeclaredControlsInPositionOrder) {
    const auto& params = host.params();
    ASSERT_EQ(params.size(), static_cast<std::size_t>(fake::PARAM_COUNT));
    EXPECT_EQ(host.reportedParamCount(), fake::PARAM_COUNT);
    EXPECT_EQ(params[0].type(), PF_Param_LAYER);  // the input layer
    EXPECT_EQ(params[fake::AMOUNT].name, "Amount");
    EXPECT_EQ(params[fake::AMOUNT].def.u.fs_d.valid_max, 100);
    EXPECT_EQ(params[fake::ENABLE].flags(), PF_ParamFlag_SUPERVISE);
    EXPECT_EQ(params[fake::MODE].id(), 7);
    EXPECT_EQ(params[fake::MODE].choices, (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(host.positionOfId(6), fake::TINT);
    EXPECT_THROW(host.positionOfId(99), std::invalid_argument);
    EXPECT_THAT(host.violations(), IsEmpty());
}

TEST_F(FakeHostTest, DefaultsAndKeyframedValuesReachTheEffectAtTheFramesTime) {
    EffectInstance fx = host.createInstance();
    fx.setInputLayer(Layer::solid(40, 20));
    // Point default 25 %, 50 % of the layer.
    EXPECT_EQ(fx.valueAt(fake::CENTER, 0), ParamValue::point(10, 10));

    fx.setKeyframe(fake::AMOUNT, 0, ParamValue::number(0));
    fx.setKeyframe(fake::AMOUNT, 10, ParamValue::number(50));
    fx.setKeyframe(7, 0, ParamValue::number(1));  // Mode (position 6): held
    fx.setKeyframe(7, 10, ParamValue::number(3));
    fx.setKeyframe(6, 0, ParamValue::color(0, 0, 0));  // Tint (position 7): linear bytes
    fx.setKeyframe(6, 10, ParamValue::color(255, 100, 10));
    fx.setValue(fake::ANGLE, ParamValue::number(-45.5));
    fx.setValue(fake::ENABLE, ParamValue::number(1));

    // Frame 4 lies 40 % of the way between the keys at 0 and 10: Amount is 0.4 * 50 = 20, and Tint
    // is 0.4 * 255 = 102, 0.4 * 100 = 40 and 0.4 * 10 = 4. Mode is held, so it is still 1 and
    // changes at frame 10.
    const fake::Probe probe = probeOf(fx.preRenderOnly({.frame = 4}));
    EXPECT_DOUBLE_EQ(probe.amount, 20);
    EXPECT_EQ(probe.mode, 1);
    EXPECT_EQ(probe.tint[0], 255);  // alpha
    EXPECT_EQ(probe.tint[1], 102);
    EXPECT_EQ(probe.tint[2], 40);
    EXPECT_EQ(probe.tint[3], 4);
    EXPECT_EQ(probe.angle, toFixed(-45.5));
    EXPECT_EQ(probe.enable, 1);
    EXPECT_EQ(probe.centerX, 10 << 16);
    // With 3000 units per second and 100 per frame the composition runs at 30 frames per second,
    // so frame 4 starts at 400 and the fractional frame 2.99 falls at 299.
    EXPECT_EQ(probe.timeScale, 3000);
    EXPECT_EQ(probe.timeStep, 100);
    EXPECT_EQ(probe.currentTime, 400);
    EXPECT_EQ(probeOf(fx.preRenderOnly({.frame = 10})).mode, 3);
    EXPECT_EQ(probeOf(fx.preRenderOnly({.frame = 2.99})).currentTime, 299);
    EXPECT_THAT(host.violations(), IsEmpty());
}

// An angle control wraps: beyond the 16.16 range (+-32768) an angle reaches
// the effect reduced modulo 360, in its own direction, not saturated; inside
// it, as it is. Keyframed, the value between keys is reduced, so the spin is kept.
TEST_F(FakeHostTest, AnglesBeyondTheFixedPointRangeReachTheEffectWrapped) {
    struct Case {
        double degrees;
        PF_Fixed fixed;
    };
    // 32767.5 * 65536 = 2147450880 still fits a signed 32-bit value, whose top is 2147483647;
    // 32768 * 65536 = 2147483648 is one too many, so wrapping starts there.
    const Case cases[] = {
        {40000, 40 << 16},       // 111 turns and 40 degrees
        {-40000, -(40 << 16)},
        {32768, 8 << 16},        // the first value out of range: 91 turns and 8
        {32767.5, 2147450880},   // the last steps in range stay
        {720, 720 << 16},
        {1e20, 280 << 16},       // 10^20 is 0 mod 8 and 10 mod 45: 280 mod 360
    };
    for (const Case& c : cases) {
        EffectInstance fx = host.createInstance();
        fx.setInputLayer(Layer::solid(40, 20));
        fx.setValue(fake::ANGLE, ParamValue::number(c.degrees));
        EXPECT_EQ(probeOf(fx.preRenderOnly({.frame = 0})).angle, c.fixed) << c.degrees;
    }
    EffectInstance spinning = host.createInstance();
    spinning.setInputLayer(Layer::solid(40, 20));
    spinning.setKeyframe(fake::ANGLE, 0, ParamValue::number(0));
    spinning.setKeyframe(fake::ANGLE, 10, ParamValue::number(400000));
    // Reducing the keys first would turn 400000 into 40 and give 20 at the halfway frame.
    EXPECT_EQ(probeOf(spinning.preRenderOnly({.frame = 5})).angle, 200 << 16);  // 200000 is 555 turns and 200
    EXPECT_THAT(host.violations(), IsEmpty());
}

TEST_F(FakeHostTest, ResolutionFactorScalesWorldsPointsAndLayerRectsButNotRefWidth) {
    EffectInstance fx = host.createInstance();
    fx.setInputLayer(Layer::solid(41, 20));
    Layer text = Layer::solid(10, 6, Argb{1, 0, 1, 0});
    text.isText = true;
    text.textRectLeft = 15;
    text.textRectTop = 4;
    fx.setValue(fake::SOURCE, ParamValue::layer(fx.addLayer(text)));
    fx.setValue(fake::CENTER, ParamValue::point(30, 8));

    const FrameResult frame = fx.renderFrame({.depth = Depth::Bits16, .downsample = {1, 2}, .rowPaddingBytes = 8});
    const fake::Probe probe = probeOf(frame);
    EXPECT_EQ(probe.centerX, 15 << 16);
    EXPECT_EQ(probe.centerY, 4 << 16);
    EXPECT_EQ(probe.sourceRefWidth, 10);
    EXPECT_EQ(probe.sourceRect[0], 7);  // floor(15 / 2)
    EXPECT_EQ(probe.sourceRect[1], 2);
    EXPECT_EQ(probe.sourceRect[2], 12);  // + ceil(10 / 2)
    EXPECT_EQ(probe.sourceRect[3], 5);
    EXPECT_EQ(probe.inputRect[2], 21);
    EXPECT_EQ(probe.inputRect[3], 10);

    ASSERT_TRUE(frame.rendered);
    EXPECT_EQ(frame.renderErr, PF_Err_NONE);
    EXPECT_EQ(frame.output.width(), 21);
    EXPECT_EQ(frame.output.height(), 10);
    // A 16-bit pixel takes 8 bytes, four channels of two, so a row is 21 * 8 = 168 bytes plus 8 of
    // padding.
    EXPECT_EQ(frame.output.rowbytes(), 21 * 8 + 8);
    EXPECT_EQ(frame.output.pixel(0, 0), (Argb{1, 0, 1, 0}));  // the source layer's pixels, copied by the effect
    EXPECT_EQ(frame.output.pixel(4, 2), (Argb{1, 0, 1, 0}));  // 5 x 3 at half size
    // The fake copies from the top left corner of both worlds whatever the layer's rect says, so
    // columns 0 to 4 are filled and column 5 still holds the cleared output.
    EXPECT_EQ(frame.output.pixel(5, 2), Argb{});
    EXPECT_EQ(frame.pixelCheckouts, (std::vector<A_long>{0, fake::SOURCE}));
    EXPECT_TRUE(frame.preRenderDataDeleted);
    EXPECT_THAT(host.violations(), IsEmpty());
}

TEST_F(FakeHostTest, AegpReportsTheChosenLayerInFullResolutionCompositionPixels) {
    EffectInstance fx = host.createInstance();
    fx.setInputLayer(Layer::solid(40, 20));
    Layer text = Layer::solid(8, 8);
    text.positionX = 12.5;
    text.positionY = 7;
    text.scaleX = 50;
    text.scaleY = 200;
    text.anchorX = 3;
    text.anchorY = 4;
    text.isText = true;
    const int id = fx.addLayer(text);
    fx.setKeyframe(fake::SOURCE, 0, ParamValue::layer(0));
    fx.setKeyframe(fake::SOURCE, 2, ParamValue::layer(id));

    // The quarter resolution must not reach the AEGP values: position stays 12.5 and is not
    // divided by 4, and scale stays in percent.
    fx.renderFrame({.frame = 2, .downsample = {1, 4}});
    fake::Placement placement = lastPlacement();
    ASSERT_EQ(placement.queried, 1);
    EXPECT_EQ(placement.layerId, id);
    EXPECT_EQ(placement.position[0], 12.5);
    EXPECT_EQ(placement.position[1], 7);
    EXPECT_EQ(placement.scale[0], 50);
    EXPECT_EQ(placement.scale[1], 200);
    EXPECT_EQ(placement.anchor[0], 3);
    EXPECT_EQ(placement.anchor[1], 4);
    EXPECT_EQ(placement.objectType, AEGP_ObjectType_TEXT);
    EXPECT_EQ(placement.compTime, 200);
    EXPECT_EQ(placement.compScale, 3000);

    fx.renderFrame({.frame = 1});  // the key before names no layer
    placement = lastPlacement();
    // The key's layer id 0 finds no layer, so queryPlacement skips the transform and leaves
    // queried at 0.
    EXPECT_EQ(placement.queried, 0);
    EXPECT_EQ(placement.layerId, 0);
    EXPECT_THAT(host.violations(), IsEmpty());
}

TEST_F(FakeHostTest, LayerParameterNamingNoLayerHasZeroRefWidthAndNoPixels) {
    EffectInstance fx = host.createInstance();
    fx.setInputLayer(Layer::solid(4, 4, Argb{1, 1, 1, 1}));
    const FrameResult frame = fx.renderFrame({.depth = Depth::Bits32});
    const fake::Probe probe = probeOf(frame);
    // An unset layer parameter is not an error: the checkout succeeds, and the zero reference
    // width is what tells the effect that there is no layer.
    EXPECT_EQ(probe.sourceErr, PF_Err_NONE);
    EXPECT_EQ(probe.sourceRefWidth, 0);
    EXPECT_EQ(frame.output.pixel(3, 3), (Argb{1, 1, 1, 1}));  // the effect fell back to its input
    EXPECT_THAT(host.violations(), IsEmpty());
}

TEST_F(FakeHostTest, HiddenFlagsAndSequenceData) {
    EffectInstance fx = host.createInstance();
    EXPECT_EQ(fx.sequenceDataBytes().size(), 8u);
    EXPECT_EQ(fx.updateParamsUi().err, PF_Err_NONE);
    EXPECT_EQ(fx.hidden(fake::MODE), true);
    // An empty optional, not false: the effect never set a flag on Tint.
    EXPECT_EQ(fx.hidden(fake::TINT), std::nullopt);
    fx.setValue(fake::ENABLE, ParamValue::number(1));
    fx.updateParamsUi();
    EXPECT_EQ(fx.hidden(fake::MODE), false);
    EXPECT_FALSE(fx.dynamicFlagCalls().back().undoable);
    EXPECT_EQ(host.registeredPluginId(), 73);
    EXPECT_EQ(host.registeredName(), "Fake");

    EffectInstance restored = host.restoreInstance(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(restored.sequenceDataBytes(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // No stored data gives no handle, while an empty store gives a real handle of size zero; the
    // effect can tell the two apart by the null pointer.
    EffectInstance blank = host.restoreInstance(std::nullopt);
    EXPECT_EQ(blank.sequenceData(), nullptr);
    EffectInstance emptyStore = host.restoreInstance(std::vector<std::uint8_t>{});  // a handle of no bytes
    EXPECT_NE(emptyStore.sequenceData(), nullptr);

    // fx and the restored instances are still in scope, so a count of 0 shows that global set-down
    // disposed their sequence data as well.
    host.globalSetdown();
    EXPECT_EQ(host.liveHandleCount(), 0u);
    EXPECT_THAT(host.violations(), IsEmpty());
}

TEST_F(FakeHostTest, InjectedFailuresReachTheEffectAndAbandonTheFrame) {
    EffectInstance fx = host.createInstance();
    // Amount is the parameter whose failed checkout preRender returns, so the fault ends the frame
    // before smart render is sent.
    host.faults().paramCheckout[fake::AMOUNT] = PF_Err_OUT_OF_MEMORY;
    const FrameResult failedPreRender = fx.renderFrame();
    EXPECT_EQ(failedPreRender.preRenderErr, PF_Err_OUT_OF_MEMORY);
    EXPECT_FALSE(failedPreRender.rendered);
    EXPECT_TRUE(failedPreRender.output.empty());

    // Assigning fresh faults clears the earlier one, which would otherwise stop the next frame in
    // pre-render again.
    host.faults() = HostFaults{};
    host.faults().outputCheckout = PF_Err_INTERNAL_STRUCT_DAMAGED;
    const FrameResult failedOutput = fx.renderFrame();
    EXPECT_TRUE(failedOutput.rendered);
    EXPECT_EQ(failedOutput.renderErr, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_TRUE(failedOutput.preRenderDataDeleted);  // released by the host even so

    host.faults() = HostFaults{};
    // host_new_handle then returns null, which sequenceSetup reports as out of memory; the
    // instance is still created and carries that result.
    host.faults().newHandleFails = true;
    EXPECT_EQ(host.createInstance().setupResult(), PF_Err_OUT_OF_MEMORY);
    EXPECT_THAT(host.violations(), IsEmpty());
}

bool allZero(const World& world) {
    return std::all_of(world.bytes().begin(), world.bytes().end(), [](std::uint8_t b) { return b == 0; });
}

// The fake asks the host's abort once per smart render and writes nothing when told to stop.
TEST_F(FakeHostTest, AbortCancelsAfterTheGivenCallsUntilLifted) {
    EffectInstance fx = host.createInstance();
    fx.setInputLayer(Layer::solid(4, 2, Argb{1, 1, 1, 1}));
    const std::int64_t before = host.abortCalls();
    // Lets two more abort questions pass and cancels from the third on. With one question per
    // frame, frames 0 and 1 render and frames 2 and 3 are cancelled.
    host.abortAfter(2);
    std::vector<FrameResult> frames;
    for (int k = 0; k < 4; ++k) frames.push_back(fx.renderFrame({.frame = double(k)}));
    EXPECT_EQ(host.abortCalls(), before + 4);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const bool cancelled = k >= 2;
        EXPECT_EQ(frames[k].renderErr, cancelled ? PF_Interrupt_CANCEL : PF_Err_NONE);
        // The input is solid white, so a completed frame cannot be all zero and the comparison
        // covers both outcomes.
        EXPECT_EQ(allZero(frames[k].output), cancelled);
        EXPECT_TRUE(frames[k].preRenderDataDeleted);
    }
    host.abortAfter(std::nullopt);
    EXPECT_EQ(fx.renderFrame().renderErr, PF_Err_NONE);
    host.abortAfter(0);
    EXPECT_EQ(fx.renderFrame().renderErr, PF_Interrupt_CANCEL);
    EXPECT_THAT(host.violations(), IsEmpty());
}

TEST(AbortFlagTest, CancelsWhileTheFlagIsSet) {
    // Declared before the host, so that it is destroyed after the host that holds its address.
    std::atomic<bool> cancel{false};
    Host host(FAKE_EFFECT_PATH, HostOptions{.abortFlag = &cancel});
    setMode(0);
    host.globalSetup();
    host.paramsSetup();
    EffectInstance fx = host.createInstance();
    EXPECT_EQ(fx.renderFrame().renderErr, PF_Err_NONE);
    cancel = true;
    EXPECT_EQ(fx.renderFrame().renderErr, PF_Interrupt_CANCEL);
    cancel = false;
    EXPECT_EQ(fx.renderFrame().renderErr, PF_Err_NONE);
}

// The fake shows 1 of 2 before its abort check and 2 of 2 after the copy.
TEST(ProgressTest, TheListenerHearsEachFrameAndTheFlagCancelsThroughTheProgressAnswer) {
    std::atomic<bool> cancel{false};
    std::vector<std::tuple<double, A_long, A_long>> heard;
    bool cancelOnFirst = false;
    const auto listen = [&](double frame, A_long count, A_long total) {
        heard.emplace_back(frame, count, total);
        // The flag is raised inside the progress call, and that same call must answer with the
        // cancel. The host therefore has to read the flag after the listener returns.
        if (cancelOnFirst) cancel = true;
    };
    Host host(FAKE_EFFECT_PATH, HostOptions{.abortFlag = &cancel, .progress = listen});
    setMode(0);
    host.globalSetup();
    host.paramsSetup();
    EffectInstance fx = host.createInstance();
    fx.setInputLayer(Layer::solid(4, 2, Argb{1, 1, 1, 1}));
    EXPECT_EQ(fx.renderFrame({.frame = 3}).renderErr, PF_Err_NONE);
    EXPECT_EQ(fx.renderFrame({.frame = 5}).renderErr, PF_Err_NONE);
    using Heard = std::vector<std::tuple<double, A_long, A_long>>;
    EXPECT_EQ(heard, (Heard{{3, 1, 2}, {3, 2, 2}, {5, 1, 2}, {5, 2, 2}}));

    heard.clear();
    cancelOnFirst = true;
    const std::int64_t abortCalls = host.abortCalls();
    const FrameResult cancelled = fx.renderFrame({.frame = 7});
    EXPECT_EQ(cancelled.renderErr, PF_Interrupt_CANCEL);
    EXPECT_TRUE(allZero(cancelled.output));
    EXPECT_EQ(heard, (Heard{{7, 1, 2}}));
    EXPECT_EQ(host.abortCalls(), abortCalls) << "stopped by the progress answer, before the abort was asked";
    EXPECT_THAT(host.violations(), IsEmpty());
}

// Values, source layer and depth change from frame to frame, so a frame
// rendered with another's state shows.
TEST_F(FakeHostTest, FramesFromSeveralThreadsEqualTheSameFramesFromOne) {
    EffectInstance fx = host.createInstance();
    fx.setInputLayer(Layer::solid(8, 6, Argb{1, 0.2f, 0.4f, 0.6f}));
    fx.setKeyframe(fake::AMOUNT, 0, ParamValue::number(0));
    fx.setKeyframe(fake::AMOUNT, 40, ParamValue::number(100));
    fx.setKeyframe(fake::SOURCE, 0, ParamValue::layer(0));
    // The held key switches layer at frame 20, so frames 0 to 19 show the input and the rest the
    // red layer. Amount grows by 100 / 40 = 2.5 per frame.
    fx.setKeyframe(fake::SOURCE, 20, ParamValue::layer(fx.addLayer(Layer::solid(8, 6, Argb{1, 1, 0, 0}))));
    std::vector<RenderOptions> frames;
    for (int k = 0; k < 40; ++k) frames.push_back({.frame = double(k), .depth = k % 2 ? Depth::Bits16 : Depth::Bits8});

    std::vector<FrameResult> one;
    const std::size_t callsBefore = host.aegpCalls().size();
    for (const RenderOptions& options : frames) one.push_back(fx.renderFrame(options));
    const std::size_t callsOfOne = host.aegpCalls().size() - callsBefore;

    std::vector<FrameResult> four(frames.size());
    std::vector<std::atomic<int>> deliveries(frames.size());
    fx.renderFrames(frames, 4, [&](std::size_t i, FrameResult&& frame) {
        ++deliveries[i];
        four[i] = std::move(frame);
    });
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(deliveries[i], 1);
        ASSERT_TRUE(four[i].rendered);
        EXPECT_EQ(four[i].identity, one[i].identity);
        EXPECT_EQ(four[i].output.depth(), one[i].output.depth());
        EXPECT_EQ(four[i].output.bytes(), one[i].output.bytes());
        EXPECT_EQ(four[i].pixelCheckouts, one[i].pixelCheckouts);
        EXPECT_EQ(four[i].paramCheckouts.size(), one[i].paramCheckouts.size());
    }
    // Both passes render the same list, so the calls since callsBefore must be twice those of the
    // first pass; a call lost between threads would make it fewer.
    EXPECT_EQ(host.aegpCalls().size() - callsBefore, 2 * callsOfOne) << "every AEGP call recorded";
    EXPECT_THAT(host.violations(), IsEmpty());
    EXPECT_EQ(host.liveHandleCount(), 1u) << "the sequence data alone";
}

TEST_F(FakeHostTest, AFailingFrameStopsTheOtherThreadsAndIsRethrown) {
    EffectInstance fx = host.createInstance();
    const std::vector<RenderOptions> frames(200, RenderOptions{});
    std::atomic<int> delivered{0};
    // Each delivery takes a millisecond, as writing a file does: the fake
    // frames take microseconds, and a thread held up while the failure
    // unwinds (the process's first exception reads its unwind tables) must
    // not let the others race through the list.
    const auto failAtFifth = [&](std::size_t, FrameResult&&) {
        // The atomic increment gives each delivery its own number, so one delivery sees 5 and the
        // exception is thrown once.
        if (++delivered == 5) throw std::runtime_error("disk full");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    EXPECT_THROW(fx.renderFrames(frames, 3, failAtFifth), std::runtime_error);
    // The bound leaves slack for frames under way on the other threads, yet stays far below the
    // 200 in the list.
    EXPECT_LT(delivered, 50) << "the frames already started finish, no others start";
    EXPECT_THAT(host.violations(), IsEmpty());
}

// The name becomes the suffix of the generated test, so it must be unique and made of characters
// that GoogleTest accepts there. The violation is a part of the expected message, not the whole.
struct MisbehaviourCase {
    const char* name;
    unsigned mode;
    const char* violation;
};

class StrictHostTest : public FakeHostTest, public ::testing::WithParamInterface<MisbehaviourCase> {};

TEST_P(StrictHostTest, ReportsTheMisbehaviour) {
    // The fixture has already run global set-up with the mask at 0, so it runs again here for the
    // case that acts there. The first run was balanced, so a skipped release leaves one
    // acquisition open.
    setMode(GetParam().mode);
    host.globalSetup();
    {
        EffectInstance fx = host.createInstance();
        fx.updateParamsUi();
        fx.renderFrame();
        // A frame abandoned after pre-render is what exposes NO_DELETE_FUNC: after a full render
        // smartRender frees the data itself, but here nobody can.
        fx.preRenderOnly();
    }
    host.globalSetdown();
    ASSERT_THAT(host.violations(), ::testing::Not(IsEmpty()));
    EXPECT_THAT(host.violations().front(), HasSubstr(GetParam().violation));
}

INSTANTIATE_TEST_SUITE_P(
    Fake, StrictHostTest,
    ::testing::Values(MisbehaviourCase{"LeakedHandle", fake::LEAK_HANDLE, "memory handle(s) never disposed"},
                      MisbehaviourCase{"UndeclaredCheckout", fake::UNDECLARED_CHECKOUT,
                                       "checkout id 7, not declared in pre-render"},
                      MisbehaviourCase{"NoCheckin", fake::NO_CHECKIN, "position 1 checked out and never checked in"},
                      MisbehaviourCase{"SuiteUnreleased", fake::SUITE_UNRELEASED,
                                       "AEGP Utility Suite/13 acquired 1 more time"},
                      MisbehaviourCase{"SequenceDataKept", fake::KEEP_SEQUENCE_DATA, "sequence data not disposed"},
                      MisbehaviourCase{"NoDeleteFunc", fake::NO_DELETE_FUNC, "abandoned frame leaks"},
                      MisbehaviourCase{"StreamLeak", fake::STREAM_LEAK, "stream(s) never disposed"},
                      MisbehaviourCase{"SequenceDataReplaced", fake::REPLACE_SEQUENCE_DATA,
                                       "sequence data replaced during PF_Cmd_SMART_PRE_RENDER"}),
    [](const ::testing::TestParamInfo<MisbehaviourCase>& info) { return std::string(info.param.name); });

// The options have to go through the base constructor, because the fixture's constructor already
// runs global set-up.
class MissingSuiteTest : public FakeHostTest {
protected:
    MissingSuiteTest() : FakeHostTest(HostOptions{.missingSuites = {{kAEGPUtilitySuite}}}) {}
};

TEST_F(MissingSuiteTest, NoRegistrationWithoutTheUtilitySuite) {
    EXPECT_EQ(host.registeredPluginId(), 0);
    EXPECT_THAT(host.aegpCalls(), IsEmpty());
}

TEST(RegistrationTest, FailingRegistrationGivesNoId) {
    Host host(FAKE_EFFECT_PATH, HostOptions{.registerWithAegpFails = true});
    host.globalSetup();
    EXPECT_EQ(host.registeredPluginId(), 0);
    EXPECT_EQ(host.aegpCalls(), std::vector<std::string>{"AEGP_RegisterWithAEGP"});
}

class PremiereTest : public FakeHostTest {
protected:
    PremiereTest() : FakeHostTest(HostOptions{.app = HostApp::PremierePro}) {}
};

// Here globalSetup sees the Premiere application id and returns before asking for suites. Frames
// go to render with the worlds in params, so there is no pre-render and no probe.
TEST_F(PremiereTest, RendersThroughTheRenderCommandWithParamsAndNoAegp) {
    EXPECT_EQ(host.registeredPluginId(), 0);
    EffectInstance fx = host.createInstance();
    fx.setInputLayer(Layer::solid(6, 4, Argb{0.5f, 0.5f, 0, 0}));
    Layer source = Layer::solid(6, 4, Argb{1, 0, 0, 1});
    fx.setKeyframe(fake::SOURCE, 0, ParamValue::layer(0));  // none before frame 5 (held)
    fx.setKeyframe(fake::SOURCE, 5, ParamValue::layer(fx.addLayer(source)));

    const FrameResult before = fx.renderFrame({.frame = 4, .downsample = {1, 2}});
    ASSERT_TRUE(before.rendered);
    EXPECT_TRUE(before.identity.empty());  // no pre-render in this host
    EXPECT_EQ(before.output.width(), 3);
    // 0.5 * 255 = 127.5 is stored as 128 in eight bits, hence 128 / 255. Half of 6 by 4 is 3 by 2,
    // so (2, 1) is the last pixel.
    EXPECT_EQ(before.output.pixel(2, 1), (Argb{128 / 255.0f, 128 / 255.0f, 0, 0}));
    EXPECT_EQ(fx.renderFrame({.frame = 5}).output.pixel(5, 3), (Argb{1, 0, 0, 1}));
    EXPECT_THAT(host.aegpCalls(), IsEmpty());
    EXPECT_THAT(host.violations(), IsEmpty());
}

}  // namespace
}  // namespace zarnet::standin
