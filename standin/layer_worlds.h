#pragma once
// Layer worlds kept from frame to frame: converting a layer to a world costs
// a pass over every pixel, so each layer's last world is handed out again
// while its pixels, the depth, the resolution factor and the row padding
// are the same. The layer's pixels are compared whole, so a change made
// through any reference to the layer is seen.

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "standin/layer.h"

namespace zarnet::standin {

class LayerWorlds {
public:
    // Safe from several render threads at once; a world handed out stays
    // valid while its holder keeps it, even after the layer changes.
    std::shared_ptr<const World> world(int layerId, const Layer& layer, Depth depth, PF_RationalScale factor,
                                       int rowPaddingBytes);

private:
    struct Kept {
        int width = 0;
        int height = 0;
        std::vector<Argb> pixels;  // the layer's as converted
        Depth depth = Depth::Bits8;
        PF_RationalScale factor{1, 1};
        int rowPaddingBytes = 0;
        std::shared_ptr<const World> world;
    };
    std::mutex mutex_;
    std::map<int, Kept> kept_;  // by layer id
};

}  // namespace zarnet::standin
