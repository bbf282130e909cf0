// A layer's world is handed out again while nothing it depends on changed,
// and made again as soon as anything did, however the layer was changed.

#include <gtest/gtest.h>

#include <cmath>

#include "standin/layer_worlds.h"

namespace zarnet::standin {
namespace {

// Fills 9 by 5 pixels so that the second channel runs from 0 to 1 across the width (x / 8) and the
// third from 0 to 1 down the height (y / 4). Pixel (4, 2), for instance, is {1, 0.5, 0.5, 0.5}.
Layer gradient() {
    Layer layer = Layer::solid(9, 5);
    for (int y = 0; y < layer.height; ++y)
        for (int x = 0; x < layer.width; ++x) layer.at(x, y) = {1, x / 8.0f, y / 4.0f, 0.5f};
    return layer;
}

// The reference is a direct conversion by layerWorld, which does not go through a LayerWorlds.
// Comparing bytes rather than floats lets a NaN pixel match itself.
void expectConverted(const World& world, const Layer& layer, Depth depth, PF_RationalScale factor, int padding) {
    const World fresh = layerWorld(layer, depth, factor, padding);
    EXPECT_EQ(world.bytes(), fresh.bytes());
    EXPECT_EQ(world.width(), fresh.width());
    EXPECT_EQ(world.rowbytes(), fresh.rowbytes());
}

TEST(LayerWorlds, TheSameLayerAndFormatGetTheKeptWorld) {
    LayerWorlds kept;
    const Layer layer = gradient();
    const auto first = kept.world(3, layer, Depth::Bits16, {1, 2}, 8);
    const auto again = kept.world(3, Layer(layer), Depth::Bits16, {1, 2}, 8);  // an equal copy counts as the same
    // Pointers are compared, not contents: a world converted a second time would have equal bytes
    // but another address.
    EXPECT_EQ(first.get(), again.get());
    expectConverted(*first, layer, Depth::Bits16, {1, 2}, 8);
}

TEST(LayerWorlds, AnyChangeMakesTheWorldAgainAndLeavesHandedOutOnesAlone) {
    struct Case {
        const char* what;
        void (*change)(Layer&, Depth&, PF_RationalScale&, int&);
    };
    // Each entry alters one input. The 5 by 9 layer still has 45 pixels, so a pixel count would
    // not reveal the new size. The NaN entry matters because NaN is unequal to itself: a plain
    // float comparison would see a change at every call.
    const Case cases[] = {
        {"one pixel", [](Layer& l, Depth&, PF_RationalScale&, int&) { l.at(4, 2).red = 0.25f; }},
        {"the last pixel's alpha", [](Layer& l, Depth&, PF_RationalScale&, int&) { l.at(8, 4).alpha = 0.5f; }},
        {"a NaN pixel", [](Layer& l, Depth&, PF_RationalScale&, int&) { l.at(0, 0).blue = std::nanf(""); }},
        {"the size", [](Layer& l, Depth&, PF_RationalScale&, int&) { l = Layer::solid(5, 9); }},
        {"the depth", [](Layer&, Depth& d, PF_RationalScale&, int&) { d = Depth::Bits32; }},
        {"the resolution factor", [](Layer&, Depth&, PF_RationalScale& f, int&) { f = {1, 3}; }},
        {"the row padding", [](Layer&, Depth&, PF_RationalScale&, int& p) { p = 4; }},
    };
    for (const Case& c : cases) {
        // A new cache for each case, so no world kept for an earlier case can answer this one.
        LayerWorlds kept;
        Layer layer = gradient();
        Depth depth = Depth::Bits8;
        PF_RationalScale factor{1, 1};
        int padding = 0;
        // Held until the end of the case, so the new world cannot be given the same address and
        // defeat the pointer comparison below.
        const auto before = kept.world(1, layer, depth, factor, padding);
        // A copy taken before the change; without it there would be nothing to compare the old
        // world with later.
        const std::vector<std::uint8_t> beforeBytes = before->bytes();
        Layer& held = layer;  // changed through a reference, as a caller holding the layer would
        c.change(held, depth, factor, padding);
        // Asks under the same key, 1, so the key cannot give the change away.
        const auto after = kept.world(1, layer, depth, factor, padding);
        EXPECT_NE(before.get(), after.get()) << c.what;
        expectConverted(*after, layer, depth, factor, padding);
        EXPECT_EQ(before->bytes(), beforeBytes) << c.what << ": a frame's world changed under it";
        // And kept again from then on, a NaN included.
        EXPECT_EQ(kept.world(1, layer, depth, factor, padding).get(), after.get()) << c.what;
    }
}

TEST(LayerWorlds, EachLayerKeepsItsOwnWorld) {
    LayerWorlds kept;
    const Layer a = gradient();
    const Layer b = Layer::solid(9, 5, {1, 1, 1, 1});
    const auto worldA = kept.world(1, a, Depth::Bits8, {1, 1}, 0);
    const auto worldB = kept.world(2, b, Depth::Bits8, {1, 1}, 0);
    // Both worlds were made before either is asked for again, with the same size and format. A
    // cache with one slot for all keys would have replaced the first by now.
    EXPECT_EQ(kept.world(1, a, Depth::Bits8, {1, 1}, 0).get(), worldA.get());
    EXPECT_EQ(kept.world(2, b, Depth::Bits8, {1, 1}, 0).get(), worldB.get());
    expectConverted(*worldB, b, Depth::Bits8, {1, 1}, 0);
}

}  // namespace
}  // namespace zarnet::standin
