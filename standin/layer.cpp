#include "standin/layer.h"

#include <cmath>
#include <stdexcept>

namespace zarnet::standin {

Layer Layer::solid(int width, int height, Argb colour) {
    if (width < 0 || height < 0) throw std::invalid_argument("layer size must not be negative");
    Layer layer;
    layer.width = width;
    layer.height = height;
    layer.pixels.assign(static_cast<std::size_t>(width) * height, colour);
    layer.positionX = layer.anchorX = width / 2.0;
    layer.positionY = layer.anchorY = height / 2.0;
    return layer;
}

LayerTransform transformAt(const Layer& layer, double frame) {
    LayerTransform t{layer.positionX, layer.positionY, layer.scaleX,       layer.scaleY,
                     layer.anchorX,   layer.anchorY,   layer.textRectLeft, layer.textRectTop};
    const auto keyed = [frame](const Track& track, double& x, double& y) {
        if (!track.animated()) return false;
        const ParamValue v = track.at(frame, Interpolation::Linear);
        x = v.x;
        y = v.y;
        return true;
    };
    const bool moved = keyed(layer.positionKeys, t.positionX, t.positionY);
    const bool reanchored = keyed(layer.anchorKeys, t.anchorX, t.anchorY);
    keyed(layer.scaleKeys, t.scaleX, t.scaleY);
    if (moved || reanchored) {
        t.textRectLeft = static_cast<int>(std::lround(t.positionX - t.anchorX));
        t.textRectTop = static_cast<int>(std::lround(t.positionY - t.anchorY));
    }
    return t;
}

int scaledExtent(int extent, PF_RationalScale factor) {
    // Adding den - 1 before dividing rounds up: 5 pixels at 1/2 give (5 + 1) / 2 = 3.
    const long long num = static_cast<long long>(extent) * factor.num;
    return static_cast<int>((num + factor.den - 1) / factor.den);
}

int scaledOffset(int offset, PF_RationalScale factor) {
    const long long num = static_cast<long long>(offset) * factor.num;
    const long long den = factor.den;
    // Floor, also for negative offsets.
    return static_cast<int>(num >= 0 ? num / den : -((-num + den - 1) / den));
}

World layerWorld(const Layer& layer, Depth depth, PF_RationalScale factor, int rowPaddingBytes) {
    World world(scaledExtent(layer.width, factor), scaledExtent(layer.height, factor), depth, rowPaddingBytes);
    for (int y = 0; y < world.height(); ++y) {
        // Maps back to a source row, rounding down: at 1/2, row 2 reads source row 4.
        const int sy = static_cast<int>(static_cast<long long>(y) * factor.den / factor.num);
        for (int x = 0; x < world.width(); ++x) {
            const int sx = static_cast<int>(static_cast<long long>(x) * factor.den / factor.num);
            world.setPixel(x, y, layer.at(sx < layer.width ? sx : layer.width - 1, sy < layer.height ? sy : layer.height - 1));
        }
    }
    return world;
}

}  // namespace zarnet::standin
