// Several render threads at once, as current hosts render: every frame
// equals, byte for byte, the same frame rendered alone, and keeps its
// instance's id in its cache identity.

#include <cstdint>
#include <cstring>
#include <vector>

#include "sdk/AE_EffectSuites.h"
#include "tests/effect/module_fixture.h"

namespace zarnet::testing {
namespace {

using standin::Argb;
using standin::Depth;
using standin::FrameResult;
using standin::HostApp;
using standin::Layer;
using standin::ParamValue;
using standin::RenderOptions;

class RenderThreads : public ::testing::TestWithParam<HostApp> {};

// A moving source point, a source layer and a collider, so that frames
// differ in their paths, their maps and their step counts.
TEST_P(RenderThreads, FourThreadsGiveTheFramesOfOne) {
    auto host = loadedHost({.app = GetParam()});
    standin::EffectInstance fx = host->createInstance();
    fx.setInputLayer(Layer::solid(64, 36));
    fx.setValue(ID_QUALITY, ParamValue::number(1));
    fx.setKeyframe(ID_SOURCE_POINT, 0, ParamValue::point(10, 18));
    fx.setKeyframe(ID_SOURCE_POINT, 3, ParamValue::point(54, 18));
    Layer source = Layer::solid(12, 12, Argb{1, 1, 0.5f, 0});
    source.positionX = 20;
    source.positionY = 18;
    source.anchorX = source.anchorY = 6;
    fx.setValue(ID_SOURCE_LAYER, ParamValue::layer(fx.addLayer(source)));
    Layer collider = Layer::solid(8, 36, Argb{1, 1, 1, 1});
    collider.positionX = 44;
    collider.positionY = 18;
    collider.anchorX = 4;
    collider.anchorY = 18;
    fx.setValue(ID_COLLIDER_LAYER, ParamValue::layer(fx.addLayer(collider)));

    // Frame 3 twice: two threads on the same frame at once.
    const std::vector<RenderOptions> frames = {{.frame = 3},
                                               {.frame = 1},
                                               {.frame = 3, .depth = Depth::Bits32},
                                               {.frame = 0, .depth = Depth::Bits16},
                                               {.frame = 2, .downsample = {1, 2}}};
    std::vector<FrameResult> one;
    for (const RenderOptions& options : frames) one.push_back(fx.renderFrame(options));

    std::vector<FrameResult> four(frames.size());
    fx.renderFrames(frames, 4, [&](std::size_t i, FrameResult&& frame) { four[i] = std::move(frame); });
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(one[i].renderErr, PF_Err_NONE);
        EXPECT_EQ(four[i].renderErr, PF_Err_NONE);
        if (frames[i].frame >= 2) {
            EXPECT_FALSE(allZero(one[i].output)) << "smoke to compare";
        }
        EXPECT_EQ(four[i].identity, one[i].identity);
        EXPECT_EQ(four[i].output.bytes(), one[i].output.bytes());
    }
    fx.setdown();
    EXPECT_TRUE(strictHostHappy(*host));
}

std::int64_t int64At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::int64_t v = 0;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

// Render threads get no sequence data in in_data (the stand-in hands them
// none, as After Effects does); each instance's id still ends its frames'
// cache identity, read through the Effect Sequence Data suite. Without the
// suite the id is missing, which shows in_data carried none.
TEST(RenderThreadIdentity, EachInstanceIdEndsItsFramesIdentity) {
    struct Case {
        const char* name;
        bool suiteOffered;
    };
    for (const Case c : {Case{"suite offered", true}, Case{"no suite", false}}) {
        SCOPED_TRACE(c.name);
        standin::HostOptions options;
        if (!c.suiteOffered) options.missingSuites = {{kPFEffectSequenceDataSuite, -1}};
        auto host = loadedHost(options);
        standin::EffectInstance a = host->createInstance();
        standin::EffectInstance b = host->createInstance();
        const std::vector<RenderOptions> frames = {{.frame = 0}, {.frame = 2}};
        for (standin::EffectInstance* fx : {&a, &b}) {
            fx->setInputLayer(Layer::solid(32, 18));
            fx->setValue(ID_QUALITY, ParamValue::number(1));
        }
        std::vector<FrameResult> ofA(frames.size()), ofB(frames.size());
        a.renderFrames(frames, 2, [&](std::size_t i, FrameResult&& frame) { ofA[i] = std::move(frame); });
        b.renderFrames(frames, 2, [&](std::size_t i, FrameResult&& frame) { ofB[i] = std::move(frame); });
        const std::int64_t idA = int64At(a.sequenceDataBytes(), 0), idB = int64At(b.sequenceDataBytes(), 0);
        ASSERT_NE(idA, idB);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(ofA[i].preRenderErr, PF_Err_NONE);
            ASSERT_EQ(ofA[i].renderErr, PF_Err_NONE);
            const FrameResult alone = a.renderFrame(frames[i]);
            if (c.suiteOffered) {
                EXPECT_EQ(ofA[i].identity, alone.identity);
                ASSERT_GE(ofA[i].identity.size(), 8u);
                EXPECT_EQ(int64At(ofA[i].identity, ofA[i].identity.size() - 8), idA);
                EXPECT_EQ(int64At(ofB[i].identity, ofB[i].identity.size() - 8), idB);
                EXPECT_EQ(std::vector(ofA[i].identity.begin(), ofA[i].identity.end() - 8),
                          std::vector(ofB[i].identity.begin(), ofB[i].identity.end() - 8));
            } else {
                EXPECT_EQ(ofA[i].identity.size() + 8, alone.identity.size()) << "no instance id on render threads";
                EXPECT_EQ(ofA[i].identity, ofB[i].identity);
            }
            EXPECT_EQ(ofA[i].output.bytes(), alone.output.bytes());
        }
        a.setdown();
        b.setdown();
        EXPECT_TRUE(strictHostHappy(*host));
    }
}

INSTANTIATE_TEST_SUITE_P(BothHosts, RenderThreads, ::testing::Values(HostApp::AfterEffects, HostApp::PremierePro),
                         [](const ::testing::TestParamInfo<HostApp>& info) {
                             return info.param == HostApp::AfterEffects ? "AfterEffects" : "PremierePro";
                         });

}  // namespace
}  // namespace zarnet::testing
