// Extreme values a host can send, through the whole module: a source point
// far beyond the frame emits nothing (it must not wrap around onto it), a
// layer at 0 % contributes nothing, a negative scale mirrors the layer, and
// far Positions or Anchor Points land where the composition shows the layer.

#include <cmath>
#include <limits>

#include "tests/effect/module_fixture.h"

namespace zarnet::testing {
namespace {

using standin::Depth;
using standin::FrameResult;
using standin::Layer;
using standin::ParamValue;

constexpr int W = 64;
constexpr int H = 32;

class ExtremeValues : public SharedHostTest {
protected:
    void SetUp() override {
        fx_.emplace(host->createInstance());
        fx_->setInputLayer(Layer::solid(W, H));
        fx_->setValue(ID_QUALITY, ParamValue::number(1));
    }
    void TearDown() override {
        fx_->setdown();
        fx_.reset();
        EXPECT_TRUE(strictHostHappy(*host));
    }
    standin::EffectInstance& fx() { return *fx_; }

    standin::World render() {
        const FrameResult frame = fx().renderFrame({.frame = 1, .depth = Depth::Bits32});
        EXPECT_TRUE(frame.rendered);
        EXPECT_EQ(frame.renderErr, PF_Err_NONE);
        return frame.output;
    }

    // A source layer of the frame's size whose left third is opaque white,
    // anchored at its top-left corner and placed at the frame's, at 100 %.
    Layer& useLeftThirdLayer() {
        Layer layer = Layer::solid(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W / 3; ++x) layer.at(x, y) = {1, 1, 1, 1};
        layer.anchorX = layer.anchorY = 0;
        layer.positionX = layer.positionY = 0;
        const int id = fx().addLayer(layer);
        fx().setValue(ID_SOURCE_LAYER, ParamValue::layer(id));
        return fx().layer(id);
    }

private:
    std::optional<standin::EffectInstance> fx_;
};

// Horizontal centre of the smoke's alpha, in output pixels (NaN: no smoke).
double alphaCentroidX(const standin::World& world) {
    double sum = 0, weighted = 0;
    for (int y = 0; y < world.height(); ++y)
        for (int x = 0; x < world.width(); ++x) {
            sum += world.pixel(x, y).alpha;
            weighted += world.pixel(x, y).alpha * (x + 0.5);
        }
    return sum > 0 ? weighted / sum : std::nan("");
}

TEST_F(ExtremeValues, SourcePointsFarOffTheFrameEmitNothing) {
    fx().setValue(ID_SOURCE_POINT, ParamValue::point(W / 2.0, H / 2.0));
    ASSERT_FALSE(allZero(render())) << "a point on the frame emits";
    const double huge = std::numeric_limits<double>::max();
    const std::pair<double, double> farPoints[] = {{2147483648.0, 30}, {1e308, 1e308}, {-huge, -huge}};
    for (const auto& [x, y] : farPoints) {
        SCOPED_TRACE(::testing::Message() << x << "," << y);
        fx().setValue(ID_SOURCE_POINT, ParamValue::point(x, y));
        EXPECT_TRUE(allZero(render()));
    }
}

// Upright, the opaque third emits on the left. Mirrored about a Position at
// the frame's right edge it covers the right third instead. At 0 % (or a
// scale too small for a float inverse) on either axis it contributes nothing.
TEST_F(ExtremeValues, ANegativeScaleMirrorsTheLayerAndZeroHidesIt) {
    Layer& layer = useLeftThirdLayer();
    const double upright = alphaCentroidX(render());
    EXPECT_LT(upright, W / 3.0);

    layer.scaleX = -100;
    layer.positionX = W;
    EXPECT_NEAR(alphaCentroidX(render()), W - upright, 1.5);

    const std::pair<double, double> scales[] = {{0, 100}, {100, 1e-300}};
    for (const auto& [sx, sy] : scales) {
        SCOPED_TRACE(::testing::Message() << sx << "," << sy);
        layer.scaleX = sx;
        layer.scaleY = sy;
        EXPECT_TRUE(allZero(render()));
    }
}

// Position and Anchor Point both huge cancel: the layer sits at the frame's
// corner exactly as with both 0. Either one alone, or NaN, puts it nowhere.
TEST_F(ExtremeValues, FarPositionsAndAnchorsLandWhereTheCompositionShowsTheLayer) {
    Layer& layer = useLeftThirdLayer();
    const std::vector<std::uint8_t> atCorner = render().bytes();
    layer.positionX = layer.anchorX = 1e300;  // beyond a float: both saturate alike
    EXPECT_EQ(render().bytes(), atCorner);

    const std::pair<double, double> positionAnchor[] = {{1e30, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& [position, anchor] : positionAnchor) {
        SCOPED_TRACE(::testing::Message() << position << " " << anchor);
        layer.positionX = position;
        layer.anchorX = anchor;
        EXPECT_TRUE(allZero(render()));
    }
}

}  // namespace
}  // namespace zarnet::testing
