#pragma once
// Source and collider layers as grids: the emission and colour maps from the
// source layer's pixels, the occupancy map from the collider's alpha. Built
// on the host per frame, then uploaded into the solver context.

#include <CL/cl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "gpu/sim_settings.h"
#include "gpu/solver_context.h"
#include "sdk/AE_Effect.h"

namespace zarnet {

// The composition frame spans grid cells 64 to 319 on both axes.
inline constexpr int32_t PAD_CELLS = 64;
inline constexpr int32_t COMP_CELLS = 256;
inline constexpr float CELL_FRACTION = 0.00390625f;  // 1 / COMP_CELLS
// Blurred coverage above this emits.
inline constexpr float EMISSION_THRESHOLD = 0.1f;

// A checked-out world's pixels with the depth measured from its row bytes.
struct LayerPixels {
    const uint8_t* data = nullptr;
    int32_t rowbytes = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 4;
};
// 16 when rows hold 16 bytes per pixel, else 8 when they hold 8, else 4.
int32_t layerBytesPerPixel(int32_t rowbytes, int32_t width);
LayerPixels layerPixels(const PF_EffectWorld& world);

struct Argb {
    float alpha, red, green, blue;
};
// Channels as floats: byte / 255, 16-bit / 32768, or the float itself.
Argb readPixel(const LayerPixels& layer, int32_t x, int32_t y);

// Where a layer sits: Position and Anchor Point in output pixels, inverse scale.
struct Placement {
    bool valid = false;
    float posX = 0, posY = 0;
    float invScaleX = 1, invScaleY = 1;
    float anchorX = 0, anchorY = 0;
};
// A host double as a float, saturated at the float's range (NaN stays NaN):
// an out-of-range conversion would be undefined.
inline float narrowToFloat(double value) {
    constexpr double MAX = std::numeric_limits<float>::max();
    return std::isnan(value) ? float(value) : float(std::clamp(value, -MAX, MAX));
}

Placement sourcePlacement(const SimSettings& settings);
Placement colliderPlacement(const SimSettings& settings);
void storeSourcePlacement(SimSettings& settings, const Placement& placement);
void storeColliderPlacement(SimSettings& settings, const Placement& placement);

struct LayerPoint {
    float x, y;
};
// Output pixel to source layer pixel: through the placement, else unchanged.
LayerPoint sourceLayerPoint(float px, float py, const Placement& placement);
// Output pixel to collider layer pixel: through the placement, else the layer
// stretched over the frame.
LayerPoint colliderLayerPoint(float px, float py, const Placement& placement, const LayerPixels& layer,
                              int32_t outW, int32_t outH);
// True when the truncated point lies on the layer; then x, y name the pixel.
bool insideLayer(const LayerPixels& layer, LayerPoint point, int32_t& x, int32_t& y);

// Per composition cell, the mean of 4 x 4 samples at the cell's quarter points
// (outside samples count as transparent black): coverage = alpha, colour =
// (red, green, blue, alpha). Grids are n x n (coverage) and n x n x 4 (colour).
void sampleSourceCells(const LayerPixels& layer, const Placement& placement, int32_t outW, int32_t outH,
                       int32_t n, float* coverage, float* colour);
// Two passes of the 3 x 3 binomial filter, coverage -> scratch -> coverage,
// each normalised by the weights of the taps inside the grid.
void blurCoverage(float* coverage, float* scratch, int32_t n);
// (c, 0, -1, 0) where the blurred coverage c exceeds the threshold, else zero.
void fillEmission(const float* coverage, float* emission, int32_t n);
// Per composition cell, the mean alpha of the 8 x 8 samples that fall inside
// the collider layer (0 when none does).
void sampleColliderCells(const LayerPixels& layer, const Placement& placement, int32_t outW, int32_t outH,
                         int32_t n, float* collider);

// What a map is built from, as a hash: the layer's pixels (each row without
// its padding), size and depth, the placement, the output size and the grid
// edge. Never 0.
uint64_t layerMapInputs(const LayerPixels& layer, const Placement& placement, int32_t outW, int32_t outH,
                        int32_t n);

// Build on the host and upload. CL_SUCCESS, CL_OUT_OF_HOST_MEMORY when a
// host grid cannot be allocated (nothing is uploaded), or the upload's status.
// Nothing is built or written while the device holds maps built from the
// same inputs (layerMapInputs): a layer and placement that stay the same
// from frame to frame cost a pass over the layer's pixels.
cl_int buildSourceMaps(SolverContext& ctx, const PF_EffectWorld& source, const SimSettings& settings,
                       int32_t outW, int32_t outH);
cl_int buildColliderMap(SolverContext& ctx, const PF_EffectWorld& collider, const SimSettings& settings,
                        int32_t outW, int32_t outH);

}  // namespace zarnet
