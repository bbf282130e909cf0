#include "gpu/step.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "gpu/kernel_args.h"

namespace zarnet {

namespace {

// Strengths and lives at or below this count as off.
constexpr float OFF_THRESHOLD = 0.001f;
constexpr int PRESSURE_ITERATIONS = 12;
constexpr int AGE_BLUR_PASSES = 2;
constexpr float DEFAULT_GRADIENT_PERIOD = 1.5f;

// 8 with no tail, 1 at half length, 0 (no dye dissipation) at full length.
float tailFactor(float tailLength) {
    const float c = std::clamp(tailLength, 0.0f, 1.0f);
    return c < 0.5f ? 1.0f + (0.5f - c) * 14.0f : 1.0f - (c - 0.5f) * 2.0f;
}

int32_t dyeEdge(int32_t quality, int32_t gridN) {
    int32_t factor = 2;
    switch (quality) {
        case 2: factor = 4; break;
        case 3: factor = 8; break;
        case 4: factor = 12; break;
        default: break;
    }
    return std::min(factor * gridN, MAX_DYE_N);
}

}  // namespace

int32_t oneWayMode(const SimSettings& s) { return kernelFlag(s.hasSourceLayer && s.hasCollider); }

StepValues deriveStepValues(const SimSettings& s, float dt, float time, int32_t gridN) {
    StepValues v;
    v.dissipation = tailFactor(s.tailLength) * s.dissipation;

    // Velocity settles faster for half a second once the emission has lived out.
    v.velDissipation = 5.0f * s.velocityDissipation;
    const float lifeEnd = 10.0f * s.life;
    const float sinceLifeEnd = time - lifeEnd;
    if (lifeEnd > 0.01f && sinceLifeEnd > 0.0f && sinceLifeEnd < 0.5f) v.velDissipation *= 0.5f;

    v.vort_strength = s.launchSpeed > 1.01f ? s.vorticity + (s.launchSpeed - 1.0f) * 2.0f : s.vorticity;
    v.hasCollider = kernelFlag(s.hasCollider);
    v.oneWayMode = oneWayMode(s);
    v.projectionCollider = v.oneWayMode ? 0 : v.hasCollider;
    v.hasEdgeMap = kernelFlag(s.hasSourceLayer);
    v.enablePoint2 = kernelFlag(s.enablePoint2);
    v.gradientPeriod = s.gradientPeriod > 0.01f ? s.gradientPeriod : DEFAULT_GRADIENT_PERIOD;
    v.dyeN = dyeEdge(s.quality, gridN);
    v.wallDt = s.simSpeed > OFF_THRESHOLD ? dt / s.simSpeed : dt;
    return v;
}

void step(SolverContext& c, float dt, float time, const SimSettings& s) {
    const StepValues v = deriveStepValues(s, dt, time, c.gridN);
    const std::size_t grid = std::size_t(c.gridN);
    cl_command_queue q = c.queue;

    setArgs(c.zarnet_curl, c.curl, c.vel);
    dispatch2d(q, c.zarnet_curl, grid, grid);

    setArgs(c.zarnet_vorticity, c.vel, c.curl, c.dye, v.vort_strength, dt);
    dispatch2d(q, c.zarnet_vorticity, grid, grid);

    if (s.turb_strength > OFF_THRESHOLD) {
        setArgs(c.zarnet_turbulence, c.vel, s.turb_strength, s.turb_size, s.turb_speed, time);
        dispatch2d(q, c.zarnet_turbulence, grid, grid);
    }

    setArgs(c.zarnet_divergence, c.div, c.vel, c.collider, v.projectionCollider, s.bounce);
    dispatch2d(q, c.zarnet_divergence, grid, grid);

    // Red-black relaxation in place, warm-started from the previous step's pressure.
    for (int i = 0; i < PRESSURE_ITERATIONS; ++i) {
        for (int32_t color = 0; color < 2; ++color) {
            setArgs(c.zarnet_pressure, c.pres, c.div, c.collider, v.projectionCollider, color);
            dispatch2d(q, c.zarnet_pressure, grid, grid);
        }
    }

    setArgs(c.zarnet_gradient_sub, c.vel, c.pres, c.collider, v.projectionCollider);
    dispatch2d(q, c.zarnet_gradient_sub, grid, grid);

    setArgs(c.zarnet_advect, c.velOut, c.vel, c.dyeOut, c.dye, dt, v.dissipation, c.collider, v.hasCollider,
            v.velDissipation, s.friction, s.viscosity, v.oneWayMode);
    dispatch2d(q, c.zarnet_advect, grid, grid);
    std::swap(c.vel, c.velOut);
    std::swap(c.dye, c.dyeOut);
    c.dyeN = v.dyeN;
    const std::size_t fine = std::size_t(c.dyeN);

    if (c.dyeN > c.gridN && c.zarnet_advect_dye && c.dyeHi) {
        setArgs(c.zarnet_advect_dye, c.dyeHiOut, c.dyeHi, c.vel, dt, v.dissipation, c.dyeN, c.collider,
                v.hasCollider, v.oneWayMode);
        dispatch2d(q, c.zarnet_advect_dye, fine, fine);
        std::swap(c.dyeHi, c.dyeHiOut);
    }

    const bool ageOn = s.cellLife > OFF_THRESHOLD && c.age;
    if (ageOn && c.zarnet_advect_age) {
        setArgs(c.zarnet_advect_age, c.ageOut, c.age, c.vel, dt, v.wallDt);
        dispatch2d(q, c.zarnet_advect_age, grid, grid);
        std::swap(c.age, c.ageOut);
        if (c.zarnet_blur_age) {
            for (int i = 0; i < AGE_BLUR_PASSES; ++i) {
                setArgs(c.zarnet_blur_age, c.ageOut, c.age);
                dispatch2d(q, c.zarnet_blur_age, grid, grid);
                std::swap(c.age, c.ageOut);
            }
        }
    }

    setArgs(c.zarnet_inject,
            c.vel, c.dye, time, s.intensity, s.srcX, s.srcY,                        // 0-5
            s.cAR, s.cAG, s.cAB, s.cBR, s.cBG, s.cBB,                               // 6-11
            s.emitRadius, s.force, s.gravity, s.windX, s.windY, s.buoyancy,         // 12-17
            s.swirl, s.life, s.fade, c.edgeMap, c.colorMap, v.hasEdgeMap,           // 18-23
            s.colorMode, c.dyeHi, c.dyeN, s.forceDirX, s.forceDirY, c.collider,     // 24-29
            v.hasCollider, s.rotationDeg, s.spreadDeg, s.frontBombe, s.wakeWidth,  // 30-34
            s.tintR, s.tintG, s.tintB, s.mixAngDeg, s.randomAngDeg, s.wiggle,       // 35-40
            v.enablePoint2, s.srcX2, s.srcY2, s.forceDir2X, s.forceDir2Y,           // 41-45
            s.rotation2Deg, s.cAR2, s.cAG2, s.cAB2, s.cBR2, s.cBG2, s.cBB2,         // 46-52
            s.tintR2, s.tintG2, s.tintB2, s.mixAngDeg2, s.randomAngDeg2,            // 53-57
            s.colorMode2, s.launchSpeed, v.oneWayMode, v.gradientPeriod,            // 58-61
            c.emit_buf, dt);                                                        // 62-63
    dispatch2d(q, c.zarnet_inject, grid, grid);

    if (c.dyeN > c.gridN && c.zarnet_inject_hires && c.dyeHi && c.emit_buf) {
        setArgs(c.zarnet_inject_hires, c.emit_buf, c.dyeHi, c.dyeN);
        dispatch2d(q, c.zarnet_inject_hires, fine, fine);
    }

    if (ageOn && c.zarnet_reset_age_at_source) {
        setArgs(c.zarnet_reset_age_at_source, c.age, s.srcX, s.srcY, s.emitRadius, v.enablePoint2, s.srcX2,
                s.srcY2, c.edgeMap, v.hasEdgeMap);
        dispatch2d(q, c.zarnet_reset_age_at_source, grid, grid);
    }
}

}  // namespace zarnet
