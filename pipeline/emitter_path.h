#pragma once
// Emitter paths: the grid-normalised position of a source point at every
// frame from 0 to the current one, and their hash for the cache identity.

#include <cstdint>

#include "pipeline/render_plan.h"
#include "sdk/AE_Effect.h"

namespace zarnet {

// The composition spans the middle 256 of the 384 grid cells.
inline constexpr float COMP_FRAC_RANGE = 0.6666667f;
inline constexpr float COMP_FRAC_START = 0.16666667f;

// Pixel position within an extent to grid-normalised units.
inline float gridNormalise(float pixels, float extent) { return pixels / extent * COMP_FRAC_RANGE + COMP_FRAC_START; }

struct PathExtent {
    float width;
    float height;
};
// The layer size, or 1920 x 1080 on an axis where the layer has none.
PathExtent pathExtent(int32_t layerWidth, int32_t layerHeight);

// FNV-1a over the 32-bit patterns of the 2 x pairs floats (whole words, not bytes).
uint32_t pathHash(const float* path, int32_t pairs);

// Allocates and fills plan.path1 (and plan.path2 when the second source is
// enabled) from the two point parameters at frames 0..frameIndex. A failed
// allocation leaves that path null; a failed sample reads as (0, 0).
void samplePaths(const PF_InData& in_data, RenderPlan& plan);

}  // namespace zarnet
