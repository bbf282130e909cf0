#pragma once
// Runs zarnet_inject once over the grid from host-side inputs and reads every
// buffer it writes back. The scalar arguments default to a quiet scene: one
// stationary source point at cell (192, 192) with radius 1 cell, Color mode,
// no body forces, no lifetime, no source layer, no collider.

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/kernels/grid_cells.h"
#include "tests/support/cl_fixture.h"

namespace zarnet::test {

// Grid-normalised coordinate of the middle of a cell: truncates back to it.
inline float cellCentre(int c) { return (static_cast<float>(c) + 0.5f) / N; }

inline constexpr int CENTRE_CELL = 192;

struct InjectArgs {
    float time = 0.0f;
    float intensity = 1.0f;
    float srcX = cellCentre(CENTRE_CELL);
    float srcY = cellCentre(CENTRE_CELL);
    cl_float3 colourA = {{1.0f, 0.0f, 0.0f}};
    cl_float3 colourB = {{0.0f, 0.0f, 1.0f}};
    float emitRadius = 0.0f;
    float force = 1.0f;
    float gravity = 0.0f;
    float windX = 0.0f;
    float windY = 0.0f;
    float buoyancy = 0.0f;
    float swirl = 0.0f;
    float life = 0.0f;
    float fade = 0.0f;
    int32_t hasEdgeMap = 0;
    int32_t colorMode = 2;
    int32_t dyeN = 2 * N;
    float forceDirX = 0.0f;
    float forceDirY = 0.0f;
    int32_t hasCollider = 0;
    float rotationDeg = 90.0f;
    float spreadDeg = 0.0f;
    float frontBombe = 1.0f;
    float wakeWidth = 1.0f;
    cl_float3 tint = {{0.0f, 1.0f, 0.0f}};
    float mixAngDeg = 0.0f;
    float randomAngDeg = 0.0f;
    float wiggle = 0.0f;
    int32_t enablePoint2 = 0;
    float srcX2 = cellCentre(96);
    float srcY2 = cellCentre(96);
    float forceDir2X = 0.0f;
    float forceDir2Y = 0.0f;
    float rotation2Deg = 90.0f;
    cl_float3 colourA2 = {{1.0f, 1.0f, 0.0f}};
    cl_float3 colourB2 = {{0.0f, 1.0f, 1.0f}};
    cl_float3 tint2 = {{1.0f, 0.0f, 1.0f}};
    float mixAngDeg2 = 0.0f;
    float randomAngDeg2 = 0.0f;
    int32_t colorMode2 = 2;
    float launchSpeed = 1.0f;
    int32_t oneWayMode = 0;
    float gradientPeriod = 1.5f;
    float dt = 1.0f / 30.0f;
};

// Buffer contents before the dispatch; empty vectors mean all zero.
struct InjectInputs {
    std::vector<cl_float2> vel;
    std::vector<cl_float4> dye;
    std::vector<cl_float4> edgeMap;
    std::vector<cl_float4> colorMap;
    std::vector<float> collider;
    std::vector<cl_float4> dyeHi;
    std::vector<cl_float4> emit;
};

struct InjectOutputs {
    std::vector<cl_float2> vel;
    std::vector<cl_float4> dye;
    std::vector<cl_float4> dyeHi;
    std::vector<cl_float4> emit;
};

class InjectFixture : public ClFixture {
protected:
    InjectOutputs inject(const InjectArgs& a, const InjectInputs& in = {}) {
        const std::size_t cells = static_cast<std::size_t>(N) * N;
        const std::size_t hiCells = static_cast<std::size_t>(a.dyeN) * a.dyeN;
        cl_mem vel = orZero(in.vel, cells);
        cl_mem dye = orZero(in.dye, cells);
        cl_mem edgeMap = orZero(in.edgeMap, cells);
        cl_mem colorMap = orZero(in.colorMap, cells);
        cl_mem collider = orZero(in.collider, cells);
        cl_mem dyeHi = orZero(in.dyeHi, hiCells);
        cl_mem emit = orZero(in.emit, cells);

        cl_kernel k = kernel("zarnet_inject");
        cl_uint i = 0;
        auto bind = [&](const auto& v) { setArg(k, i++, v); };
        auto bindColour = [&](const cl_float3& c) {
            for (int ch = 0; ch < 3; ++ch) bind(c.s[ch]);
        };
        bind(vel);
        bind(dye);
        bind(a.time);
        bind(a.intensity);
        bind(a.srcX);
        bind(a.srcY);
        bindColour(a.colourA);
        bindColour(a.colourB);
        bind(a.emitRadius);
        bind(a.force);
        bind(a.gravity);
        bind(a.windX);
        bind(a.windY);
        bind(a.buoyancy);
        bind(a.swirl);
        bind(a.life);
        bind(a.fade);
        bind(edgeMap);
        bind(colorMap);
        bind(a.hasEdgeMap);
        bind(a.colorMode);
        bind(dyeHi);
        bind(a.dyeN);
        bind(a.forceDirX);
        bind(a.forceDirY);
        bind(collider);
        bind(a.hasCollider);
        bind(a.rotationDeg);
        bind(a.spreadDeg);
        bind(a.frontBombe);
        bind(a.wakeWidth);
        bindColour(a.tint);
        bind(a.mixAngDeg);
        bind(a.randomAngDeg);
        bind(a.wiggle);
        bind(a.enablePoint2);
        bind(a.srcX2);
        bind(a.srcY2);
        bind(a.forceDir2X);
        bind(a.forceDir2Y);
        bind(a.rotation2Deg);
        bindColour(a.colourA2);
        bindColour(a.colourB2);
        bindColour(a.tint2);
        bind(a.mixAngDeg2);
        bind(a.randomAngDeg2);
        bind(a.colorMode2);
        bind(a.launchSpeed);
        bind(a.oneWayMode);
        bind(a.gradientPeriod);
        bind(emit);
        bind(a.dt);
        EXPECT_EQ(i, 64u);
        dispatch2d(device().queue, k, N, N);
        finish();

        return {read<cl_float2>(vel, cells), read<cl_float4>(dye, cells),
                read<cl_float4>(dyeHi, hiCells), read<cl_float4>(emit, cells)};
    }

private:
    template <class T>
    cl_mem orZero(const std::vector<T>& host, std::size_t count) {
        return host.empty() ? buffer<T>(count) : buffer(host);
    }
};

}  // namespace zarnet::test
