// Frames of the default effect through the whole module: simulated from
// frame 0 every time, so any order gives the same bytes, in every depth, at
// every resolution factor and in both hosts.

#include <algorithm>
#include <cmath>
#include <tuple>

#include "tests/effect/module_fixture.h"

namespace zarnet::testing {
namespace {

using standin::Depth;
using standin::FrameResult;
using standin::HostApp;
using standin::Layer;
using standin::ParamValue;

std::unique_ptr<standin::Host> hostFor(HostApp app) {
    standin::HostOptions options;
    options.app = app;
    return loadedHost(options);
}

// An instance of the default effect on a small layer, at Standard quality.
// At a quarter, each output pixel still spans only 4 grid cells, so the
// centre-sampled shading still meets the young emitter's puff.
standin::EffectInstance defaultEffect(standin::Host& host) {
    standin::EffectInstance fx = host.createInstance();
    fx.setInputLayer(Layer::solid(256, 144));
    fx.setValue(ID_QUALITY, ParamValue::number(1));
    return fx;
}

using RenderCase = std::tuple<HostApp, Depth, int>;  // host, depth, resolution divisor

class RenderMatrix : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderMatrix, FramesRepeatByteForByteWhateverCameBefore) {
    const auto [app, depth, divisor] = GetParam();
    auto host = hostFor(app);
    auto fx = defaultEffect(*host);
    const standin::RenderOptions at2{.frame = 2, .depth = depth, .downsample = {1, A_u_long(divisor)}};
    standin::RenderOptions at0 = at2;
    at0.frame = 0;

    const FrameResult first = fx.renderFrame(at2);
    const FrameResult zero = fx.renderFrame(at0);
    const FrameResult again = fx.renderFrame(at2);
    for (const FrameResult* frame : {&first, &zero, &again}) {
        ASSERT_TRUE(frame->rendered);
        EXPECT_EQ(frame->renderErr, PF_Err_NONE);
    }
    EXPECT_EQ(first.output.width(), 256 / divisor);
    EXPECT_EQ(first.output.depth(), depth);
    EXPECT_FALSE(allZero(first.output)) << "the default emitter shows at frame 2";
    EXPECT_EQ(first.output.bytes(), again.output.bytes());
    EXPECT_NE(first.output.bytes(), zero.output.bytes());
    fx.setdown();
    EXPECT_TRUE(strictHostHappy(*host));
}

std::string caseName(const ::testing::TestParamInfo<RenderCase>& info) {
    const auto [app, depth, divisor] = info.param;
    return std::string(app == HostApp::AfterEffects ? "AfterEffects" : "PremierePro") + "_" +
           std::to_string(int(depth)) + "bit_1of" + std::to_string(divisor);
}

INSTANTIATE_TEST_SUITE_P(DefaultEffect, RenderMatrix,
                         ::testing::Combine(::testing::Values(HostApp::AfterEffects, HostApp::PremierePro),
                                            ::testing::Values(Depth::Bits8, Depth::Bits16, Depth::Bits32),
                                            ::testing::Values(1, 2, 4)),
                         caseName);

TEST(RenderOrder, ForwardAndBackwardGiveTheSameFrames) {
    auto host = hostFor(HostApp::AfterEffects);
    auto fx = defaultEffect(*host);
    std::vector<std::vector<std::uint8_t>> forward;
    for (int frame = 0; frame <= 4; ++frame) forward.push_back(fx.renderFrame({.frame = double(frame)}).output.bytes());
    for (int frame = 4; frame >= 0; --frame)
        EXPECT_EQ(fx.renderFrame({.frame = double(frame)}).output.bytes(), forward[frame]) << "frame " << frame;
}

// Premiere Pro renders through PF_Cmd_RENDER with the same pipeline, so the
// default effect (no layers, hence no placement) looks the same in both.
TEST(RenderHosts, PremiereProAndAfterEffectsAgree) {
    std::vector<std::uint8_t> bytes[2];
    for (HostApp app : {HostApp::AfterEffects, HostApp::PremierePro}) {
        auto host = hostFor(app);
        auto fx = defaultEffect(*host);
        const FrameResult frame = fx.renderFrame({.frame = 3, .depth = Depth::Bits16});
        EXPECT_EQ(frame.renderErr, PF_Err_NONE);
        bytes[app == HostApp::PremierePro] = frame.output.bytes();
    }
    EXPECT_FALSE(bytes[0].empty());
    EXPECT_EQ(bytes[0], bytes[1]);
}

// After Effects renders only through the smart-render commands.
TEST(RenderHosts, AfterEffectsLeavesTheRenderCommandAlone) {
    auto host = hostFor(HostApp::AfterEffects);
    auto fx = defaultEffect(*host);
    const FrameResult frame = fx.renderWithRenderCommand({.frame = 2});
    EXPECT_EQ(frame.renderErr, PF_Err_NONE);
    EXPECT_TRUE(allZero(frame.output));
}

TEST(RenderDepths, EightSixteenAndThirtyTwoBitsShowTheSamePicture) {
    auto host = hostFor(HostApp::AfterEffects);
    auto fx = defaultEffect(*host);
    const FrameResult f8 = fx.renderFrame({.frame = 2, .depth = Depth::Bits8});
    const FrameResult f16 = fx.renderFrame({.frame = 2, .depth = Depth::Bits16});
    const FrameResult f32 = fx.renderFrame({.frame = 2, .depth = Depth::Bits32});
    double alphaSum = 0;
    for (int y = 0; y < f32.output.height(); ++y) {
        for (int x = 0; x < f32.output.width(); ++x) {
            const standin::Argb p32 = f32.output.pixel(x, y);
            alphaSum += p32.alpha;
            for (const FrameResult* other : {&f8, &f16}) {
                const standin::Argb p = other->output.pixel(x, y);
                const float tolerance = other == &f8 ? 1.5f / 255 : 2.0f / 32768;
                ASSERT_NEAR(p.alpha, std::min(p32.alpha, 1.0f), tolerance) << x << "," << y;
                ASSERT_NEAR(p.red, std::min(p32.red, 1.0f), tolerance) << x << "," << y;
            }
        }
    }
    EXPECT_GT(alphaSum, 0.0);
}

// A source layer covering the right half of the composition, with the
// emitter point moved off the grid: the smoke sits on the right half at every
// resolution factor, although the host keeps reporting the layer's Position
// and Anchor Point in full-resolution pixels.
TEST(RenderResolution, APlacedSourceLayerStaysWhereTheCompositionShowsIt) {
    auto host = hostFor(HostApp::AfterEffects);
    standin::EffectInstance fx = host->createInstance();
    fx.setInputLayer(Layer::solid(128, 64));
    fx.setValue(ID_QUALITY, ParamValue::number(1));
    fx.setValue(ID_SOURCE_POINT, ParamValue::point(-100000, -100000));
    Layer right = Layer::solid(64, 64, {1, 1, 1, 1});
    right.positionX = 96;  // anchored at its centre (32, 32)
    right.positionY = 32;
    fx.setValue(ID_SOURCE_LAYER, ParamValue::layer(fx.addLayer(right)));
    for (int divisor : {1, 2, 4}) {
        SCOPED_TRACE(divisor);
        const FrameResult frame = fx.renderFrame({.frame = 1, .depth = Depth::Bits32, .downsample = {1, A_u_long(divisor)}});
        ASSERT_EQ(frame.renderErr, PF_Err_NONE);
        double weight = 0, left = 0;
        for (int y = 0; y < frame.output.height(); ++y) {
            for (int x = 0; x < frame.output.width(); ++x) {
                const float a = frame.output.pixel(x, y).alpha;
                weight += a;
                if (x < frame.output.width() / 2) left += a;
            }
        }
        ASSERT_GT(weight, 0.0) << "the source layer emits";
        EXPECT_LT(left / weight, 0.2) << "most smoke lies on the right half";
    }
    EXPECT_TRUE(strictHostHappy(*host));
}

// A source layer scaled unevenly (200 % wide, 50 % high) through the host's
// layer streams. At frame 0 the dye is only what was emitted, not yet moved,
// so the smoke's rows and columns are those the scaled layer covers.
TEST(RenderPlacement, UnevenScaleEmitsOverTheScaledRowsAndColumns) {
    auto host = hostFor(HostApp::AfterEffects);
    standin::EffectInstance fx = host->createInstance();
    fx.setInputLayer(Layer::solid(256, 256));  // one grid cell per pixel
    fx.setValue(ID_QUALITY, ParamValue::number(1));
    fx.setValue(ID_SOURCE_POINT, ParamValue::point(-100000, -100000));
    Layer wide = Layer::solid(64, 64, {1, 1, 1, 1});
    wide.positionX = 128;  // anchored at its centre (32, 32)
    wide.positionY = 128;
    wide.scaleX = 200;  // covers columns 64 to 191
    wide.scaleY = 50;   // and rows 112 to 143
    fx.setValue(ID_SOURCE_LAYER, ParamValue::layer(fx.addLayer(wide)));
    const FrameResult frame = fx.renderFrame({.frame = 0, .depth = Depth::Bits32});
    ASSERT_EQ(frame.renderErr, PF_Err_NONE);
    int left = 256, right = -1, top = 256, bottom = -1;
    for (int y = 0; y < frame.output.height(); ++y) {
        for (int x = 0; x < frame.output.width(); ++x) {
            if (frame.output.pixel(x, y).alpha <= 0.01f) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // The coverage blur lets edge cells emit up to two cells beyond the layer,
    // and the shading's bicubic sampling reaches about two more.
    constexpr int MARGIN = 5;
    EXPECT_NEAR(left, 64, MARGIN);
    EXPECT_NEAR(right, 191, MARGIN);
    EXPECT_NEAR(top, 112, MARGIN);
    EXPECT_NEAR(bottom, 143, MARGIN);
    EXPECT_TRUE(strictHostHappy(*host));
}

}  // namespace
}  // namespace zarnet::testing
