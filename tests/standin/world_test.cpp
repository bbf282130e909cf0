/*
 * Checks World, the pixel buffer behind a PF_EffectWorld record, and the way a Layer is turned
 * into one. The World tests pin the memory layout byte by byte: row stride, channel order and full
 * scale at three depths. The layer tests build on pixel() and check point sampling and the
 * rounding of scaled sizes and offsets.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "standin/layer.h"
#include "standin/world.h"

namespace zarnet::standin {
namespace {

TEST(WorldTest, RowBytesFollowDepthAndPadding) {
    struct Case {
        Depth depth;
        int padding;
        int rowbytes;
    };
    // Padding counts bytes per row: 7 pixels of 4 two-byte channels take 56 bytes at Bits16, and
    // padding 8 makes 64.
    const Case cases[] = {{Depth::Bits8, 0, 28}, {Depth::Bits16, 0, 56}, {Depth::Bits32, 0, 112},
                          {Depth::Bits8, 4, 32}, {Depth::Bits16, 8, 64}, {Depth::Bits32, 16, 128}};
    for (const auto& c : cases) {
        World world(7, 3, c.depth, c.padding);
        EXPECT_EQ(world.rowbytes(), c.rowbytes);
        EXPECT_EQ(world.sizeBytes(), static_cast<std::size_t>(c.rowbytes) * 3);
        const PF_EffectWorld& record = world.effectWorld();
        EXPECT_EQ(record.rowbytes, c.rowbytes);
        EXPECT_EQ(record.width, 7);
        EXPECT_EQ(record.height, 3);
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(record.data), world.data());
    }
}

TEST(WorldTest, ChannelsAreArgbAtEachDepthsFullScale) {
    const Argb opaqueRed{1, 1, 0, 0.5f};
    World w8(2, 2, Depth::Bits8, 4), w16(2, 2, Depth::Bits16, 8), w32(2, 2, Depth::Bits32);
    for (World* w : {&w8, &w16, &w32}) w->setPixel(1, 1, opaqueRed);

    // Pixel (1, 1) lies one row plus one pixel in. Half scale is 127.5 here and rounds up to 128.
    const std::uint8_t* p8 = w8.data() + w8.rowbytes() + 4;
    EXPECT_EQ(p8[0], 255);
    EXPECT_EQ(p8[1], 255);
    EXPECT_EQ(p8[2], 0);
    EXPECT_EQ(p8[3], 128);
    std::uint16_t p16[4];
    std::memcpy(p16, w16.data() + w16.rowbytes() + 8, sizeof p16);
    EXPECT_EQ(p16[0], 32768);
    EXPECT_EQ(p16[3], 16384);
    float p32[4];
    std::memcpy(p32, w32.data() + w32.rowbytes() + 16, sizeof p32);
    EXPECT_EQ(p32[0], 1.0f);
    EXPECT_EQ(p32[3], 0.5f);
    EXPECT_EQ(w16.pixel(1, 1), opaqueRed);
    EXPECT_EQ(w8.pixel(0, 0), Argb{});  // zero-filled, padding included
}

TEST(LayerWorldTest, ResolutionFactorShrinksByPointSampling) {
    Layer layer = Layer::solid(5, 3);
    for (int x = 0; x < 5; ++x) layer.at(x, 2) = Argb{1, x / 4.0f, 0, 0};
    const World half = layerWorld(layer, Depth::Bits32, {1, 2}, 0);
    ASSERT_EQ(half.width(), 3);  // ceil(5 / 2)
    ASSERT_EQ(half.height(), 2);
    // Red is exactly 2 / 4 = 0.5; averaging with the empty row above would lower it.
    EXPECT_EQ(half.pixel(1, 1).red, layer.at(2, 2).red);
    EXPECT_EQ(half.pixel(2, 1).red, layer.at(4, 2).red);
    EXPECT_EQ(half.pixel(0, 0), Argb{});
}

TEST(LayerWorldTest, ScaledExtentsRoundUpAndOffsetsDown) {
    EXPECT_EQ(scaledExtent(1920, {1, 2}), 960);
    EXPECT_EQ(scaledExtent(1081, {1, 2}), 541);
    EXPECT_EQ(scaledExtent(1081, {1, 4}), 271);
    EXPECT_EQ(scaledOffset(15, {1, 2}), 7);
    // -7.5 goes down to -8, where integer division would give -7.
    EXPECT_EQ(scaledOffset(-15, {1, 2}), -8);
    EXPECT_EQ(scaledOffset(40, {1, 1}), 40);
}

}  // namespace
}  // namespace zarnet::standin
