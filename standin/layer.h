#pragma once
// A composition layer as the stand-in keeps it: full-resolution pixels plus
// the transform values the host reports through its layer streams.

#include <vector>

#include "standin/param_value.h"
#include "standin/world.h"

namespace zarnet::standin {

struct Layer {
    int width = 0;
    int height = 0;
    std::vector<Argb> pixels;  // row-major, width * height, premultiplied ARGB

    // Transform in full-resolution composition pixels, as the host reports it
    // whatever the render's resolution factor.
    double positionX = 0, positionY = 0;
    double scaleX = 100, scaleY = 100;  // percent
    double anchorX = 0, anchorY = 0;    // layer pixels

    // A text layer's pixels start where its text starts: the checkout
    // rectangle of such a layer is offset by (textRectLeft, textRectTop).
    bool isText = false;
    int textRectLeft = 0, textRectTop = 0;

    // Keyframes of the transform, in frames, as points (x, y) that
    // interpolate linearly; a track without keys leaves the values above.
    // A keyed text layer's rectangle follows its position less its anchor.
    Track positionKeys, scaleKeys, anchorKeys;

    Argb& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Argb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

    // A layer filled with one colour, anchored at its centre and placed so
    // that it covers a composition of its own size exactly.
    static Layer solid(int width, int height, Argb colour = {});
};

// Where a layer sits at a frame: the keyed values where its tracks have keys.
struct LayerTransform {
    double positionX = 0, positionY = 0;
    double scaleX = 100, scaleY = 100;
    double anchorX = 0, anchorY = 0;
    int textRectLeft = 0, textRectTop = 0;
};
LayerTransform transformAt(const Layer& layer, double frame);

// The layer's pixels as a world of the given depth at a resolution factor
// (num/den, point-sampled), rows padded by rowPaddingBytes.
World layerWorld(const Layer& layer, Depth depth, PF_RationalScale factor, int rowPaddingBytes);

// A full-resolution extent at a resolution factor: ceil(extent * num / den).
int scaledExtent(int extent, PF_RationalScale factor);
// A full-resolution offset at a resolution factor: floor(offset * num / den).
int scaledOffset(int offset, PF_RationalScale factor);

}  // namespace zarnet::standin
