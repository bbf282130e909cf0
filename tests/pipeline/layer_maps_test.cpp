// The layer maps on the host: sampling through the placement, the coverage
// blur and emission fill, the collider's inside-only mean.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "pipeline/layer_maps.h"
#include "pipeline/layer_placement.h"

namespace zarnet {
namespace {

constexpr int32_t N = 384;

// An owned world of one ARGB value, 8, 16 or 32 bits per channel.
struct TestWorld {
    TestWorld(int32_t width, int32_t height, int32_t bytesPerPixel, float alpha, float grey = 1.0f)
        : bytes(std::size_t(width) * height * bytesPerPixel) {
        world.width = width;
        world.height = height;
        world.rowbytes = width * bytesPerPixel;
        world.data = reinterpret_cast<PF_PixelPtr>(bytes.data());
        for (int32_t i = 0; i < width * height; ++i) {
            uint8_t* p = bytes.data() + std::size_t(i) * bytesPerPixel;
            const float channels[4] = {alpha, grey * alpha, grey * alpha, grey * alpha};
            for (int c = 0; c < 4; ++c) {
                if (bytesPerPixel == 4) p[c] = uint8_t(channels[c] * 255.0f + 0.5f);
                if (bytesPerPixel == 8) {
                    const uint16_t v = uint16_t(channels[c] * 32768.0f);
                    std::memcpy(p + 2 * c, &v, 2);
                }
                if (bytesPerPixel == 16) std::memcpy(p + 4 * c, &channels[c], 4);
            }
        }
    }
    std::vector<uint8_t> bytes;
    PF_EffectWorld world{};
};

struct SourceGrids {
    std::vector<float> coverage = std::vector<float>(N * N);
    std::vector<float> colour = std::vector<float>(N * N * 4);
    std::vector<float> emission = std::vector<float>(N * N * 4);
    float at(int32_t x, int32_t y) const { return coverage[std::size_t(y) * N + x]; }
    float emissionAt(int32_t x, int32_t y) const { return emission[4 * (std::size_t(y) * N + x)]; }
};

SourceGrids sourceGrids(const PF_EffectWorld& world, const Placement& placement, int32_t outW, int32_t outH,
                        bool blurAndFill) {
    SourceGrids g;
    sampleSourceCells(layerPixels(world), placement, outW, outH, N, g.coverage.data(), g.colour.data());
    if (blurAndFill) {
        std::vector<float> scratch(N * N);
        blurCoverage(g.coverage.data(), scratch.data(), N);
        fillEmission(g.coverage.data(), g.emission.data(), N);
    }
    return g;
}

Placement centred(float size) { return {true, size / 2, size / 2, 1, 1, size / 2, size / 2}; }

TEST(SourceMaps, BlurProfileAcrossTheFrameEdgeAndWhereItEmits) {
    const TestWorld layer(256, 256, 4, 1.0f);
    const SourceGrids g = sourceGrids(layer.world, centred(256), 256, 256, true);
    const float profile[] = {1, 1, 15.0f / 16, 11.0f / 16, 5.0f / 16, 1.0f / 16, 0, 0};
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(g.at(316 + k, 192), profile[k], 1e-6);  // rightwards across the right edge
        EXPECT_NEAR(g.at(67 - k, 192), profile[k], 1e-6);   // leftwards across the left edge
        EXPECT_NEAR(g.at(192, 316 + k), profile[k], 1e-6);  // downwards across the bottom edge
    }
    EXPECT_EQ(g.emissionAt(192, 192), 1.0f);
    EXPECT_EQ(g.emission[4 * (192 * N + 192) + 2], -1.0f);
    EXPECT_NEAR(g.emissionAt(320, 192), 5.0f / 16, 1e-6);  // first margin cell still emits
    EXPECT_EQ(g.emissionAt(321, 192), 0.0f);
    EXPECT_EQ(g.emissionAt(320, 320), 0.0f);  // corner: (5/16)^2 is below the threshold
    EXPECT_EQ(g.emissionAt(10, 10), 0.0f);
}

TEST(SourceMaps, HalfAlphaEmitsHalfStrengthInEveryDepth) {
    for (int32_t bytesPerPixel : {4, 8, 16}) {
        SCOPED_TRACE(bytesPerPixel);
        const TestWorld layer(256, 256, bytesPerPixel, 0.5f);
        const SourceGrids g = sourceGrids(layer.world, centred(256), 256, 256, true);
        EXPECT_NEAR(g.emissionAt(192, 192), 0.5f, 0.003);
        EXPECT_NEAR(g.colour[4 * (64 * N + 64) + 3], 0.5f, 0.003);
        EXPECT_NEAR(g.colour[4 * (319 * N + 319) + 0], 0.5f, 0.003);
    }
}

TEST(SourceMaps, ScaledTextAndUnplacedLayersLandWhereTheCompositionShowsThem) {
    const TestWorld layer(256, 256, 4, 1.0f);
    // Scale 50 %: half the cells on each axis, centred on its Position.
    Placement half = centred(256);
    half.invScaleX = half.invScaleY = inverseScale(50);
    const SourceGrids scaled = sourceGrids(layer.world, half, 256, 256, false);
    EXPECT_EQ(scaled.at(126, 192), 0.0f);
    EXPECT_EQ(scaled.at(128, 192), 1.0f);
    EXPECT_EQ(scaled.at(255, 192), 1.0f);
    EXPECT_EQ(scaled.at(256, 192), 0.0f);

    // A text layer: output pixel px reads layer pixel px - rect left.
    const TestWorld text(50, 256, 4, 1.0f);
    const SourceGrids t = sourceGrids(text.world, textLayerPlacement(10, 0), 256, 256, false);
    EXPECT_EQ(t.at(72, 100), 0.0f);
    EXPECT_EQ(t.at(74, 100), 1.0f);
    EXPECT_EQ(t.at(123, 100), 1.0f);
    EXPECT_EQ(t.at(124, 100), 0.0f);

    // No placement: the layer's pixels are the output's pixels.
    const SourceGrids plain = sourceGrids(text.world, Placement{}, 256, 256, false);
    EXPECT_EQ(plain.at(64, 100), 1.0f);
    EXPECT_EQ(plain.at(113, 100), 1.0f);
    EXPECT_EQ(plain.at(114, 100), 0.0f);
}

TEST(LayerPlacement, InverseScaleMirrorsNegativeAndHidesZeroScales) {
    EXPECT_EQ(inverseScale(50), 2.0f);
    EXPECT_EQ(inverseScale(200), 0.5f);
    EXPECT_EQ(inverseScale(-100), -1.0f);
    EXPECT_EQ(inverseScale(0), std::numeric_limits<float>::infinity());
    EXPECT_EQ(inverseScale(1e-300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(inverseScale(-1e-300), -std::numeric_limits<float>::infinity());
}

// Cells fully covered lie in the box [x0, x1) x [y0, y1); nothing lies beyond
// its rim. Truncation toward zero reads layer pixel 0 for the samples up to one
// layer pixel before the left or top edge: a rim of one pixel's worth of cells.
::testing::AssertionResult coversBox(const SourceGrids& g, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                                     int32_t rimCells = 1) {
    for (int32_t y = 0; y < N; ++y) {
        for (int32_t x = 0; x < N; ++x) {
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            const bool rim = x >= x0 - rimCells && x <= x1 && y >= y0 - rimCells && y <= y1;
            if (inside && g.at(x, y) != 1.0f)
                return ::testing::AssertionFailure() << "cell " << x << "," << y << " is " << g.at(x, y);
            if (!rim && g.at(x, y) != 0.0f)
                return ::testing::AssertionFailure() << "cell " << x << "," << y << " is " << g.at(x, y);
        }
    }
    return ::testing::AssertionSuccess();
}

// A 128-pixel layer anchored at its centre with Position (192, 128) in a
// 256-pixel composition, rendered at a resolution factor: the worlds shrink,
// AEGP keeps reporting full-resolution Position and Anchor Point.
TEST(LayerPlacement, DownsampledRendersCoverTheSameCells) {
    const Placement fullResolution{true, 192, 128, 1, 1, 64, 64};
    const TestWorld full(128, 128, 4, 1.0f);
    const SourceGrids reference = sourceGrids(full.world, fullResolution, 256, 256, false);
    EXPECT_TRUE(coversBox(reference, 192, 320, 128, 256));
    for (int32_t divisor : {1, 2, 4}) {
        SCOPED_TRACE(divisor);
        const float f = 1.0f / float(divisor);
        const TestWorld small(128 / divisor, 128 / divisor, 4, 1.0f);
        const Placement placed = toRenderResolution(fullResolution, {f, f});
        const SourceGrids g = sourceGrids(small.world, placed, 256 / divisor, 256 / divisor, false);
        EXPECT_TRUE(coversBox(g, 192, 320, 128, 256, divisor));
    }
    // Unscaled, half resolution puts the layer beyond the frame's right edge.
    const TestWorld half(64, 64, 4, 1.0f);
    const SourceGrids misplaced = sourceGrids(half.world, fullResolution, 128, 128, false);
    EXPECT_EQ(reference.at(250, 130), 1.0f);
    EXPECT_EQ(misplaced.at(250, 130), 0.0f);
}

TEST(ColliderMap, AveragesOnlyTheSamplesInsideTheLayer) {
    // 512-pixel output: each cell spans two pixels, so a cell can straddle the layer's edge.
    const TestWorld layer(101, 512, 4, 1.0f);
    std::vector<float> grid(N * N);
    sampleColliderCells(layerPixels(layer.world), Placement{true, 0, 0, 1, 1, 0, 0}, 512, 512, N, grid.data());
    EXPECT_EQ(grid[100 * N + 64 + 49], 1.0f);
    EXPECT_EQ(grid[100 * N + 64 + 50], 1.0f);  // half over the layer: 1, not 0.5
    EXPECT_EQ(grid[100 * N + 64 + 51], 0.0f);
    EXPECT_EQ(grid[100 * N + 10], 0.0f);  // margin
}

TEST(ColliderMap, WithoutPlacementTheLayerIsStretchedOverTheFrame) {
    const TestWorld layer(1000, 500, 4, 0.5f);
    const LayerPixels pixels = layerPixels(layer.world);
    const LayerPoint p = colliderLayerPoint(960, 540, Placement{}, pixels, 1920, 1080);
    EXPECT_FLOAT_EQ(p.x, 500);
    EXPECT_FLOAT_EQ(p.y, 250);
    std::vector<float> grid(N * N);
    sampleColliderCells(pixels, Placement{}, 1920, 1080, N, grid.data());
    EXPECT_NEAR(grid[64 * N + 64], 0.5f, 0.003);
    EXPECT_NEAR(grid[319 * N + 319], 0.5f, 0.003);
    EXPECT_EQ(grid[63 * N + 64], 0.0f);
}

TEST(LayerPixelsTest, DepthIsMeasuredFromRowBytesAndChannelsAreScaled) {
    EXPECT_EQ(layerBytesPerPixel(4000, 1000), 4);
    EXPECT_EQ(layerBytesPerPixel(8000, 1000), 8);
    EXPECT_EQ(layerBytesPerPixel(16000, 1000), 16);
    EXPECT_EQ(layerBytesPerPixel(5000, 1000), 4);
    for (int32_t bytesPerPixel : {4, 8, 16}) {
        const TestWorld layer(3, 2, bytesPerPixel, 1.0f, 0.25f);
        const Argb p = readPixel(layerPixels(layer.world), 2, 1);
        EXPECT_NEAR(p.alpha, 1.0f, 1e-4);
        EXPECT_NEAR(p.red, 0.25f, 0.003);
    }
    // Points far off the layer are outside, without integer overflow.
    const TestWorld layer(3, 2, 4, 1.0f);
    int32_t x = 0, y = 0;
    EXPECT_FALSE(insideLayer(layerPixels(layer.world), {3e10f, 0}, x, y));
    EXPECT_FALSE(insideLayer(layerPixels(layer.world), {-0.5f + -1.0f, 0}, x, y));
    EXPECT_TRUE(insideLayer(layerPixels(layer.world), {-0.5f, 1.9f}, x, y));  // truncates toward zero
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1);
}

}  // namespace
}  // namespace zarnet
