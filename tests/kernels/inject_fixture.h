#pragma once
// Runs zarnet_inject once over the grid from host-side inputs and reads every
// buffer it writes back. The arguments default to a quiet scene: one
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

// The emission kernel's argument record (its buffers are the fixture's), set
// up as the quiet scene, with the colour triples as vectors.
struct InjectArgs : zarnet::InjectArgs {
    InjectArgs() {
        intensity = 1.0f;
        srcX = cellCentre(CENTRE_CELL);
        srcY = cellCentre(CENTRE_CELL);
        setColourA({{1.0f, 0.0f, 0.0f}});
        setColourB({{0.0f, 0.0f, 1.0f}});
        force = 1.0f;
        colorMode = 2;
        dyeN = 2 * N;
        rotationDeg = 90.0f;
        frontBombe = 1.0f;
        wakeWidth = 1.0f;
        setTint({{0.0f, 1.0f, 0.0f}});
        srcX2 = cellCentre(96);
        srcY2 = cellCentre(96);
        rotation2Deg = 90.0f;
        setColourA2({{1.0f, 1.0f, 0.0f}});
        setColourB2({{0.0f, 1.0f, 1.0f}});
        setTint2({{1.0f, 0.0f, 1.0f}});
        colorMode2 = 2;
        launchSpeed = 1.0f;
        gradientPeriod = 1.5f;
        dt = 1.0f / 30.0f;
    }

    cl_float3 colourA() const { return {{cAR, cAG, cAB}}; }
    cl_float3 colourB() const { return {{cBR, cBG, cBB}}; }
    cl_float3 tint() const { return {{tintR, tintG, tintB}}; }
    cl_float3 colourA2() const { return {{cAR2, cAG2, cAB2}}; }
    cl_float3 colourB2() const { return {{cBR2, cBG2, cBB2}}; }
    cl_float3 tint2() const { return {{tintR2, tintG2, tintB2}}; }
    void setColourA(const cl_float3& c) { set(c, cAR, cAG, cAB); }
    void setColourB(const cl_float3& c) { set(c, cBR, cBG, cBB); }
    void setTint(const cl_float3& c) { set(c, tintR, tintG, tintB); }
    void setColourA2(const cl_float3& c) { set(c, cAR2, cAG2, cAB2); }
    void setColourB2(const cl_float3& c) { set(c, cBR2, cBG2, cBB2); }
    void setTint2(const cl_float3& c) { set(c, tintR2, tintG2, tintB2); }

private:
    static void set(const cl_float3& c, float& r, float& g, float& b) {
        r = c.s[0];
        g = c.s[1];
        b = c.s[2];
    }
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

        zarnet::InjectArgs bound = a;
        bound.vel = vel;
        bound.dye = dye;
        bound.edgeMap = edgeMap;
        bound.colorMap = colorMap;
        bound.collider = collider;
        bound.dyeHi = dyeHi;
        bound.emit_buf = emit;
        run(kernel("zarnet_inject"), N, N, bound);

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
