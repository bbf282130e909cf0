// Several render threads at once, as current hosts render: every frame
// equals, byte for byte, the same frame rendered alone.

#include <vector>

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

INSTANTIATE_TEST_SUITE_P(BothHosts, RenderThreads, ::testing::Values(HostApp::AfterEffects, HostApp::PremierePro),
                         [](const ::testing::TestParamInfo<HostApp>& info) {
                             return info.param == HostApp::AfterEffects ? "AfterEffects" : "PremierePro";
                         });

}  // namespace
}  // namespace zarnet::testing
