#pragma once
// Emitter paths: the grid-normalised position of a source point at every
// frame from 0 to the current one, and their hash for the cache identity.

#include <algorithm>
#include <cstdint>

#include "pipeline/render_plan.h"
#include "sdk/AE_Effect.h"

namespace zarnet {

// The composition spans the middle 256 of the 384 grid cells.
inline constexpr float COMP_FRAC_RANGE = 0.6666667f;
inline constexpr float COMP_FRAC_START = 0.16666667f;

// Grid-normalised positions are kept within this many grid edges of the
// grid: a point that far out emits nothing whatever its radius, and the
// emission kernel's cell arithmetic stays within int range.
inline constexpr float GRID_POSITION_LIMIT = 16.0f;

// Pixel position within an extent to grid-normalised units (NaN: far out).
inline float gridNormalise(float pixels, float extent) {
    const float u = pixels / extent * COMP_FRAC_RANGE + COMP_FRAC_START;
    return u >= -GRID_POSITION_LIMIT ? std::min(u, 1.0f + GRID_POSITION_LIMIT) : -GRID_POSITION_LIMIT;
}

struct PathExtent {
    float width;
    float height;
};
// The layer size, or 1920 x 1080 on an axis where the layer has none.
PathExtent pathExtent(int32_t layerWidth, int32_t layerHeight);

// FNV-1a over the 32-bit patterns of the 2 x pairs floats (whole words, not bytes).
uint32_t pathHash(const float* path, int32_t pairs);

// Whether the second source emits at any step up to the plan's frame: it is
// on at the frame's own time, or Enable Point 2 is one of the plan's tracks
// (then it is on at some step). Its path then shapes the frame.
bool secondSourceActs(const RenderPlan& plan);

// Allocates and fills plan.path1 (and plan.path2 when the second source
// acts) from the two point parameters at frames 0..frameIndex. A failed
// allocation leaves that path null; a failed sample reads as (0, 0).
void samplePaths(const PF_InData& in_data, RenderPlan& plan);

}  // namespace zarnet
