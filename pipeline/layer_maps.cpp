/*
 * Turns layer pixels into simulation grids on the CPU and uploads them. For the source, averaged
 * pixels give coverage and colour, and the blurred coverage then gives emission; the collider
 * needs just an average of alpha. Both builders first hash their inputs and return early when the
 * device holds maps with that hash, so whatever a map depends on must enter layerMapInputs.
 * Sampling writes just the composition's cells and relies on hostGrid's zeros for the padding
 * around them.
 */
#include "pipeline/layer_maps.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "gpu/byte_hash.h"
#include "gpu/cl_status.h"

namespace zarnet {
namespace {

constexpr float SCALE_16 = 0.000030517578f;  // 1 / 32768

struct FreeDeleter {
    void operator()(float* p) const { std::free(p); }
};
using HostGrid = std::unique_ptr<float[], FreeDeleter>;

// Zero-filled; null when the host is out of memory.
HostGrid hostGrid(int32_t n, int32_t floatsPerCell) {
    return HostGrid(static_cast<float*>(std::calloc(std::size_t(n) * std::size_t(n) * floatsPerCell, sizeof(float))));
}

float channel(const uint8_t* pixel, int32_t bytesPerPixel, int32_t index) {
    if (bytesPerPixel == 16) {
        float v;
        std::memcpy(&v, pixel + 4 * index, sizeof v);
        return v;
    }
    if (bytesPerPixel == 8) {
        uint16_t v;
        std::memcpy(&v, pixel + 2 * index, sizeof v);
        // 32768 reads as 1.0 and 16384 as 0.5.
        return float(v) * SCALE_16;
    }
    return float(pixel[index]) / 255.0f;
}

// (p - pos) * invScale + anchor, taken as p * invScale + (anchor - pos * invScale)
// in double: products of floats are exact there, so a far Position and Anchor
// that cancel still land on the right pixel, and nothing overflows.
float throughPlacementAxis(float p, float pos, float invScale, float anchor) {
    // With pos 100, invScale 0.5 and anchor 10 the offset is 10 - 50 = -40, so p = 120 lands on 60
    // - 40 = 20, the same as (120 - 100) * 0.5 + 10.
    const double offset = double(anchor) - double(pos) * double(invScale);
    return narrowToFloat(double(p) * double(invScale) + offset);
}

LayerPoint throughPlacement(float px, float py, const Placement& p) {
    return {throughPlacementAxis(px, p.posX, p.invScaleX, p.anchorX),
            throughPlacementAxis(py, p.posY, p.invScaleY, p.anchorY)};
}

}  // namespace

// The depth is inferred from the row length: at width 100, 1600 bytes or more mean 16 per pixel,
// 800 to 1599 mean 8, and less means 4. The products are 64-bit so that they cannot overflow.
int32_t layerBytesPerPixel(int32_t rowbytes, int32_t width) {
    const int64_t rb = rowbytes;
    const int64_t w = width;
    if (rb >= 16 * w) return 16;
    if (rb >= 8 * w) return 8;
    return 4;
}

// A view that copies no pixels, so the world's data must outlive it.
LayerPixels layerPixels(const PF_EffectWorld& world) {
    return {reinterpret_cast<const uint8_t*>(world.data), world.rowbytes, world.width, world.height,
            layerBytesPerPixel(world.rowbytes, world.width)};
}

// Does not check its range: x and y must have passed insideLayer.
Argb readPixel(const LayerPixels& layer, int32_t x, int32_t y) {
    const uint8_t* pixel =
        layer.data + std::ptrdiff_t(y) * layer.rowbytes + std::ptrdiff_t(x) * layer.bytesPerPixel;
    return {channel(pixel, layer.bytesPerPixel, 0), channel(pixel, layer.bytesPerPixel, 1),
            channel(pixel, layer.bytesPerPixel, 2), channel(pixel, layer.bytesPerPixel, 3)};
}

// The values are matched by position, so their order must follow Placement's fields;
// storeSourcePlacement writes the same seven back.
Placement sourcePlacement(const SimSettings& s) {
    return {s.sourceXformValid != 0, s.sourcePosX,      s.sourcePosY,   s.sourceInvScaleX,
            s.sourceInvScaleY,  s.sourceAnchorX,   s.sourceAnchorY};
}

Placement colliderPlacement(const SimSettings& s) {
    return {s.colliderXformValid != 0, s.colliderPosX,    s.colliderPosY,   s.colliderInvScaleX,
            s.colliderInvScaleY,  s.colliderAnchorX, s.colliderAnchorY};
}

void storeSourcePlacement(SimSettings& s, const Placement& p) {
    s.sourceXformValid = p.valid;
    s.sourcePosX = p.posX;
    s.sourcePosY = p.posY;
    s.sourceInvScaleX = p.invScaleX;
    s.sourceInvScaleY = p.invScaleY;
    s.sourceAnchorX = p.anchorX;
    s.sourceAnchorY = p.anchorY;
}

void storeColliderPlacement(SimSettings& s, const Placement& p) {
    s.colliderXformValid = p.valid;
    s.colliderPosX = p.posX;
    s.colliderPosY = p.posY;
    s.colliderInvScaleX = p.invScaleX;
    s.colliderInvScaleY = p.invScaleY;
    s.colliderAnchorX = p.anchorX;
    s.colliderAnchorY = p.anchorY;
}

// Without a valid placement the layer is taken to lie unscaled at the output's origin.
LayerPoint sourceLayerPoint(float px, float py, const Placement& placement) {
    return placement.valid ? throughPlacement(px, py, placement) : LayerPoint{px, py};
}

LayerPoint colliderLayerPoint(float px, float py, const Placement& placement, const LayerPixels& layer,
                              int32_t outW, int32_t outH) {
    if (placement.valid) return throughPlacement(px, py, placement);
    // Without a placement the collider is stretched over the output: a 960-wide layer in a
    // 1920-wide output maps 100 to 50. outW and outH must not be 0.
    return {px * float(layer.width) / float(outW), py * float(layer.height) / float(outH)};
}

bool insideLayer(const LayerPixels& layer, LayerPoint point, int32_t& x, int32_t& y) {
    // Compare before converting: a far-off point must not overflow the integer.
    const float tx = std::trunc(point.x);
    const float ty = std::trunc(point.y);
    // A negated test, so that NaN counts as outside. Truncation goes toward zero, so -0.4 still
    // falls on pixel 0. On false, x and y are left unset.
    if (!(tx >= 0.0f && tx < float(layer.width) && ty >= 0.0f && ty < float(layer.height))) return false;
    x = int32_t(tx);
    y = int32_t(ty);
    return true;
}

// Takes 16 points per cell, a quarter cell apart, starting at its corner. n must be at least
// PAD_CELLS + COMP_CELLS, with room for n * n floats in coverage and four times as many in colour.
void sampleSourceCells(const LayerPixels& layer, const Placement& placement, int32_t outW, int32_t outH,
                       int32_t n, float* coverage, float* colour) {
    const float cw = float(outW) * CELL_FRACTION;
    const float ch = float(outH) * CELL_FRACTION;
    for (int32_t y = PAD_CELLS; y < PAD_CELLS + COMP_CELLS; ++y) {
        for (int32_t x = PAD_CELLS; x < PAD_CELLS + COMP_CELLS; ++x) {
            Argb sum{0, 0, 0, 0};
            for (int32_t j = 0; j < 4; ++j) {
                for (int32_t i = 0; i < 4; ++i) {
                    const float px = float(x - PAD_CELLS) * cw + float(i) * cw * 0.25f;
                    const float py = float(y - PAD_CELLS) * ch + float(j) * ch * 0.25f;
                    int32_t lx, ly;
                    // Skipped points still count in the division by 16, so a cell at the layer's
                    // edge fades: 8 opaque points inside give 0.5.
                    if (!insideLayer(layer, sourceLayerPoint(px, py, placement), lx, ly)) continue;
                    const Argb p = readPixel(layer, lx, ly);
                    sum.alpha += p.alpha;
                    sum.red += p.red;
                    sum.green += p.green;
                    sum.blue += p.blue;
                }
            }
            const std::size_t cell = std::size_t(y) * n + x;
            coverage[cell] = sum.alpha * 0.0625f;
            colour[4 * cell + 0] = sum.red * 0.0625f;
            colour[4 * cell + 1] = sum.green * 0.0625f;
            colour[4 * cell + 2] = sum.blue * 0.0625f;
            colour[4 * cell + 3] = sum.alpha * 0.0625f;
        }
    }
}

namespace {

// from and to must be different buffers, since a cell's old value is still needed by the
// neighbours that come after it.
void binomialPass(const float* from, float* to, int32_t n) {
    static constexpr float WEIGHTS[3] = {1, 2, 1};
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            float sum = 0;
            float weight = 0;
            for (int32_t dy = -1; dy <= 1; ++dy) {
                const int32_t yy = y + dy;
                if (yy < 0 || yy >= n) continue;
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t xx = x + dx;
                    if (xx < 0 || xx >= n) continue;
                    const float w = WEIGHTS[dy + 1] * WEIGHTS[dx + 1];
                    sum += w * from[std::size_t(yy) * n + xx];
                    weight += w;
                }
            }
            // Dividing by the weights actually used keeps a uniform map uniform at the border:
            // they add up to 16 inside, 12 on an edge and 9 in a corner.
            to[std::size_t(y) * n + x] = sum / weight;
        }
    }
}

}  // namespace

// The second pass brings the result back into coverage, so scratch holds only the half-way state.
// Together they spread a cell's value two cells to each side.
void blurCoverage(float* coverage, float* scratch, int32_t n) {
    binomialPass(coverage, scratch, n);
    binomialPass(scratch, coverage, n);
}

void fillEmission(const float* coverage, float* emission, int32_t n) {
    for (std::size_t cell = 0; cell < std::size_t(n) * n; ++cell) {
        const float c = coverage[cell];
        // Cells at or below the threshold are not written, so emission must come in zeroed.
        if (c <= EMISSION_THRESHOLD) continue;
        // Strength c, direction one row up; the kernel turns it by the rotation.
        emission[4 * cell + 0] = c;
        emission[4 * cell + 1] = 0.0f;
        emission[4 * cell + 2] = -1.0f;
        emission[4 * cell + 3] = 0.0f;
    }
}

// Like the source sampling, but with 64 points per cell and alpha alone.
void sampleColliderCells(const LayerPixels& layer, const Placement& placement, int32_t outW, int32_t outH,
                         int32_t n, float* collider) {
    const float cw = float(outW) * CELL_FRACTION;
    const float ch = float(outH) * CELL_FRACTION;
    for (int32_t y = PAD_CELLS; y < PAD_CELLS + COMP_CELLS; ++y) {
        for (int32_t x = PAD_CELLS; x < PAD_CELLS + COMP_CELLS; ++x) {
            float sum = 0;
            int32_t inside = 0;
            for (int32_t j = 0; j < 8; ++j) {
                for (int32_t i = 0; i < 8; ++i) {
                    const float px = float(x - PAD_CELLS) * cw + float(i) * cw * 0.125f;
                    const float py = float(y - PAD_CELLS) * ch + float(j) * ch * 0.125f;
                    int32_t lx, ly;
                    if (!insideLayer(layer, colliderLayerPoint(px, py, placement, layer, outW, outH), lx, ly))
                        continue;
                    sum += readPixel(layer, lx, ly).alpha;
                    ++inside;
                }
            }
            // Divides by the points inside, unlike the source: 16 opaque points out of 64 give
            // 1.0, not 0.25, so the collider's edge stays solid. With no point inside the cell is
            // 0 rather than 0 / 0.
            collider[std::size_t(y) * n + x] = inside > 0 ? sum / float(inside) : 0.0f;
        }
    }
}

uint64_t layerMapInputs(const LayerPixels& layer, const Placement& placement, int32_t outW, int32_t outH,
                        int32_t n) {
    // Each row's pixels without the padding after them, then the sizes and placement.
    const std::size_t rowBytes = std::size_t(layer.width > 0 ? layer.width : 0) * std::size_t(layer.bytesPerPixel);
    std::vector<uint64_t> words;
    // The 16 extra places leave room for the 13 words appended after the row hashes.
    words.reserve(std::size_t(layer.height > 0 ? layer.height : 0) + 16);
    for (int32_t y = 0; y < layer.height; ++y)
        words.push_back(hashBytes(layer.data + std::ptrdiff_t(y) * layer.rowbytes, rowBytes));
    // Bit patterns keep each difference in a placement, where a cast to integer would drop
    // fractions.
    const auto bits = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return uint64_t(b);
    };
    words.insert(words.end(), {uint64_t(uint32_t(layer.width)), uint64_t(uint32_t(layer.height)),
                               uint64_t(uint32_t(layer.bytesPerPixel)), uint64_t(placement.valid),
                               bits(placement.posX), bits(placement.posY), bits(placement.invScaleX),
                               bits(placement.invScaleY), bits(placement.anchorX), bits(placement.anchorY),
                               uint64_t(uint32_t(outW)), uint64_t(uint32_t(outH)), uint64_t(uint32_t(n))});
    const uint64_t h = hashBytes(words.data(), words.size() * sizeof(uint64_t));
    return h != 0 ? h : 1;  // 0 means "not told"
}

namespace {

bool builtFrom(const MapIdentity& map, uint64_t inputs) { return map.known && map.builtFrom == inputs; }

}  // namespace

cl_int buildSourceMaps(SolverContext& ctx, const PF_EffectWorld& source, const SimSettings& settings,
                      int32_t outW, int32_t outH) {
    if (!source.data) return CL_SUCCESS;
    const int32_t n = ctx.gridN;
    const LayerPixels layer = layerPixels(source);
    const Placement placement = sourcePlacement(settings);
    // The device already holds the maps of this very layer and placement.
    const uint64_t inputs = layerMapInputs(layer, placement, outW, outH, n);
    // Both must match: they come from one sampling, and if either is stale both are rebuilt.
    if (builtFrom(ctx.maps.edge, inputs) && builtFrom(ctx.maps.colour, inputs)) return CL_SUCCESS;
    HostGrid emission = hostGrid(n, 4);
    HostGrid colour = hostGrid(n, 4);
    HostGrid coverage = hostGrid(n, 1);
    HostGrid scratch = hostGrid(n, 1);
    // Nothing has been uploaded yet, so running out of memory here leaves the device's maps as
    // they were.
    if (!emission || !colour || !coverage || !scratch) return CL_OUT_OF_HOST_MEMORY;
    sampleSourceCells(layer, placement, outW, outH, n, coverage.get(), colour.get());
    // The colour was taken before this and stays sharp, while emission can reach up to two cells
    // past the layer's edge.
    blurCoverage(coverage.get(), scratch.get(), n);
    fillEmission(coverage.get(), emission.get(), n);
    ClStatus status;
    status.check(ctx.uploadEdgeMap(emission.get(), inputs));
    status.check(ctx.uploadColorMap(colour.get(), inputs));
    return status.first();
}

// The collider map skips the blur and holds one float per cell. Its hash covers the output size,
// which also sets the stretch when no placement is valid.
cl_int buildColliderMap(SolverContext& ctx, const PF_EffectWorld& collider, const SimSettings& settings,
                        int32_t outW, int32_t outH) {
    if (!collider.data) return CL_SUCCESS;
    const int32_t n = ctx.gridN;
    const LayerPixels layer = layerPixels(collider);
    const Placement placement = colliderPlacement(settings);
    const uint64_t inputs = layerMapInputs(layer, placement, outW, outH, n);
    if (builtFrom(ctx.maps.collider, inputs)) return CL_SUCCESS;
    HostGrid grid = hostGrid(n, 1);
    if (!grid) return CL_OUT_OF_HOST_MEMORY;
    sampleColliderCells(layer, placement, outW, outH, n, grid.get());
    return ctx.uploadColliderMap(grid.get(), inputs);
}

}  // namespace zarnet
