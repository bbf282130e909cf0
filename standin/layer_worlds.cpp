/*
 * Keeps one converted World per layer id and hands it out again while every input to the
 * conversion is unchanged. A call compares the kept inputs with the new ones, converts on a
 * difference, and returns shared ownership of the result. The lock is held throughout, so other
 * threads wait while one converts.
 */
#include "standin/layer_worlds.h"

#include <cstring>

namespace zarnet::standin {
namespace {

// Bit for bit, so that a NaN pixel matches itself.
bool samePixels(const std::vector<Argb>& a, const std::vector<Argb>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Argb)) == 0);
}

}  // namespace

std::shared_ptr<const World> LayerWorlds::world(int layerId, const Layer& layer, Depth depth,
                                                PF_RationalScale factor, int rowPaddingBytes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    Kept& kept = kept_[layerId];
    const bool same = kept.world && kept.width == layer.width && kept.height == layer.height &&
                      kept.depth == depth && kept.factor.num == factor.num && kept.factor.den == factor.den &&
                      kept.rowPaddingBytes == rowPaddingBytes && samePixels(kept.pixels, layer.pixels);
    if (!same) {
        kept.world.reset();  // the old pixels and world go before the new ones are made
        kept.pixels = layer.pixels;
        kept.width = layer.width;
        kept.height = layer.height;
        kept.depth = depth;
        kept.factor = factor;
        kept.rowPaddingBytes = rowPaddingBytes;
        // Set last: if a copy or the conversion throws, world is still null and the next call
        // converts again.
        kept.world = std::make_shared<const World>(layerWorld(layer, depth, factor, rowPaddingBytes));
    }
    return kept.world;
}

}  // namespace zarnet::standin
