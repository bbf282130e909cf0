#pragma once
// Where a layer chosen in one of the effect's layer parameters sits in the
// composition, read through the AEGP suites.

#include <cstdint>

#include "pipeline/layer_maps.h"
#include "sdk/AE_GeneralPlug.h"

namespace zarnet {

// The host's downsample factors of this render.
struct Downsample {
    float x = 1.0f;
    float y = 1.0f;
};
Downsample downsampleOf(const PF_InData& in_data);

// AEGP Position and Anchor Point are full-resolution pixels, while the worlds
// and the output pixels of a downsampled render are not: scale them to match.
Placement toRenderResolution(const Placement& fullResolution, Downsample downsample);

// The placement of a text layer: its checkout rectangle's corner, unscaled.
Placement textLayerPlacement(int32_t rectLeft, int32_t rectTop);

// 100 / scale: a negative scale mirrors the layer. A scale of 0 (or one too
// small for a float inverse) gives an infinite inverse: the layer shrinks to
// a point and covers no sample.
float inverseScale(double scalePercent);

struct LayerQuery {
    int32_t position;      // the layer parameter
    bool stopOnNoLayer;    // a layer id of 0 ends the query
    int32_t rectLeft;      // the pre-render checkout's result corner
    int32_t rectTop;
};

// Invalid when any handle comes back null or a suite is missing.
Placement queryLayerPlacement(const PF_InData& in_data, AEGP_PluginID pluginId, const LayerQuery& query);

}  // namespace zarnet
