/*
 * Advances the fluid simulation by one time step, running the solver's kernels in a fixed order on
 * the shared context. Settings are first turned into per-step values, which the kernel arguments
 * then draw on. Velocity is changed by forces, made nearly divergence-free through the pressure
 * solve, and then carries dye and age along before new emission is added. Passes that write to a
 * twin buffer are followed by a handle swap, so arguments must be built after the swaps they
 * depend on. The caller needs a ready context whose fine pair already fits the chosen quality.
 */
#include "gpu/step.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "gpu/grid_edges.h"
#include "gpu/kernel_args.h"
#include "gpu/kernel_bindings.h"

namespace zarnet {

namespace {

// Strengths and lives at or below this count as off.
constexpr float OFF_THRESHOLD = 0.001f;
// Counts full sweeps over both colours, so 12 means 24 pressure kernel runs a step.
constexpr int PRESSURE_ITERATIONS = 12;
constexpr int AGE_BLUR_PASSES = 2;
constexpr float DEFAULT_GRADIENT_PERIOD = 1.5f;

// 8 with no tail, 1 at half length, 0 (no dye dissipation) at full length.
float tailFactor(float tailLength) {
    // Clamping keeps the factor within 0 to 8. The two slopes meet at 1: a length of 0.25 gives 1
    // + 0.25 * 14 = 4.5, and 0.75 gives 1 - 0.25 * 2 = 0.5.
    const float c = std::clamp(tailLength, 0.0f, 1.0f);
    return c < 0.5f ? 1.0f + (0.5f - c) * 14.0f : 1.0f - (c - 0.5f) * 2.0f;
}

}  // namespace

// One-way mode needs a source layer and a collider together; either one alone leaves it off.
int32_t oneWayMode(const SimSettings& s) { return kernelFlag(s.hasSourceLayer && s.hasCollider); }

StepValues deriveStepValues(const SimSettings& s, float dt, float time, int32_t gridN) {
    StepValues v;
    v.dissipation = tailFactor(s.tailLength) * s.dissipation;

    // Velocity settles faster for half a second once the emission has lived out.
    v.velDissipation = 5.0f * s.velocityDissipation;
    // With life 0.2 the emission ends at time 2.0 and the window covers times between 2.0 and 2.5,
    // both ends excluded. A life of zero opens no window.
    const float lifeEnd = 10.0f * s.life;
    const float sinceLifeEnd = time - lifeEnd;
    if (lifeEnd > 0.01f && sinceLifeEnd > 0.0f && sinceLifeEnd < 0.5f) v.velDissipation *= 0.5f;

    // Launch speeds above 1.01 add twice their excess over 1: a speed of 1.5 adds 1.0 to the
    // vorticity setting.
    v.vort_strength = s.launchSpeed > 1.01f ? s.vorticity + (s.launchSpeed - 1.0f) * 2.0f : s.vorticity;
    v.hasCollider = kernelFlag(s.hasCollider);
    v.oneWayMode = oneWayMode(s);
    // In one-way mode divergence, pressure and gradient subtraction are told there is no collider,
    // while advection and injection still get the real flag. The three must agree, or the pressure
    // would be solved for other walls than the ones it is applied to.
    v.projectionCollider = v.oneWayMode ? 0 : v.hasCollider;
    v.hasEdgeMap = kernelFlag(s.hasSourceLayer);
    v.enablePoint2 = kernelFlag(s.enablePoint2);
    v.gradientPeriod = s.gradientPeriod > 0.01f ? s.gradientPeriod : DEFAULT_GRADIENT_PERIOD;
    v.dyeN = fineGridEdge(s.quality, gridN);
    // Undoes the speed scaling: a dt of 0.02 at simSpeed 0.5 gives 0.04. The threshold keeps a
    // speed near zero out of the division.
    v.wallDt = s.simSpeed > OFF_THRESHOLD ? dt / s.simSpeed : dt;
    return v;
}

namespace {

// Takes the buffer handles and dyeN as they stand at the call, so it must run after the advection
// swaps and after the step has set c.dyeN.
InjectArgs injectArgs(const SolverContext& c, float dt, float time, const SimSettings& s, const StepValues& v) {
    return {.vel = c.vel, .dye = c.dye, .time = time, .intensity = s.intensity, .srcX = s.srcX, .srcY = s.srcY,
            .cAR = s.cAR, .cAG = s.cAG, .cAB = s.cAB, .cBR = s.cBR, .cBG = s.cBG, .cBB = s.cBB,
            .emitRadius = s.emitRadius, .force = s.force, .gravity = s.gravity, .windX = s.windX,
            .windY = s.windY, .buoyancy = s.buoyancy, .swirl = s.swirl, .life = s.life, .fade = s.fade,
            .edgeMap = c.edgeMap, .colorMap = c.colorMap, .hasEdgeMap = v.hasEdgeMap, .colorMode = s.colorMode,
            .dyeHi = c.dyeHi, .dyeN = c.dyeN, .forceDirX = s.forceDirX, .forceDirY = s.forceDirY,
            .collider = c.collider, .hasCollider = v.hasCollider, .rotationDeg = s.rotationDeg,
            .spreadDeg = s.spreadDeg, .frontBombe = s.frontBombe, .wakeWidth = s.wakeWidth, .tintR = s.tintR,
            .tintG = s.tintG, .tintB = s.tintB, .mixAngDeg = s.mixAngDeg, .randomAngDeg = s.randomAngDeg,
            .wiggle = s.wiggle, .enablePoint2 = v.enablePoint2, .srcX2 = s.srcX2, .srcY2 = s.srcY2,
            .forceDir2X = s.forceDir2X, .forceDir2Y = s.forceDir2Y, .rotation2Deg = s.rotation2Deg,
            .cAR2 = s.cAR2, .cAG2 = s.cAG2, .cAB2 = s.cAB2, .cBR2 = s.cBR2, .cBG2 = s.cBG2, .cBB2 = s.cBB2,
            .tintR2 = s.tintR2, .tintG2 = s.tintG2, .tintB2 = s.tintB2, .mixAngDeg2 = s.mixAngDeg2,
            .randomAngDeg2 = s.randomAngDeg2, .colorMode2 = s.colorMode2, .launchSpeed = s.launchSpeed,
            .oneWayMode = v.oneWayMode, .gradientPeriod = v.gradientPeriod, .emit_buf = c.emit_buf, .dt = dt};
}

}  // namespace

cl_int step(SolverContext& c, float dt, float time, const SimSettings& s) {
    const StepValues v = deriveStepValues(s, dt, time, c.gridN);
    const std::size_t grid = std::size_t(c.gridN);
    cl_command_queue q = c.queue;
    ClStatus status;

    // Curl comes first because the vorticity pass reads it. The queue is created without
    // out-of-order execution, so each kernel sees the writes of those enqueued before it.
    status.check(runKernel(q, c.zarnet_curl, grid, grid, CurlArgs{.curl_out = c.curl, .vel = c.vel}));

    status.check(runKernel(q, c.zarnet_vorticity, grid, grid,
                           VorticityArgs{.vel = c.vel, .curl = c.curl, .dye = c.dye,
                                         .vort_strength = v.vort_strength, .dt = dt}));

    if (s.turb_strength > OFF_THRESHOLD) {
        status.check(runKernel(q, c.zarnet_turbulence_lattice, grid, grid,
                               TurbulenceLatticeArgs{.lattice_out = c.turbLatticeOut, .lattice_in = c.turbLattice,
                                                     .turb_size = s.turb_size, .turb_speed = s.turb_speed,
                                                     .time = time}));
        // The lattice just written becomes the one the turbulence kernel reads below, and the
        // input of the next lattice update.
        std::swap(c.turbLattice, c.turbLatticeOut);
        status.check(runKernel(q, c.zarnet_turbulence, grid, grid,
                               TurbulenceArgs{.vel = c.vel, .turb_strength = s.turb_strength,
                                              .turb_size = s.turb_size, .turb_speed = s.turb_speed,
                                              .time = time, .lattice = c.turbLattice}));
    }

    status.check(runKernel(q, c.zarnet_divergence, grid, grid,
                           DivergenceArgs{.div = c.div, .vel = c.vel, .collider = c.collider,
                                          .hasCollider = v.projectionCollider, .bounce = s.bounce}));

    // Red-black relaxation in place, warm-started from the previous step's pressure.
    for (int i = 0; i < PRESSURE_ITERATIONS; ++i) {
        // Each half-sweep updates one colour from neighbours of the other, which is why pres needs
        // no twin buffer.
        for (int32_t color = 0; color < 2; ++color) {
            status.check(runKernel(q, c.zarnet_pressure, grid, grid,
                                   PressureArgs{.pres = c.pres, .div = c.div, .collider = c.collider,
                                                .hasCollider = v.projectionCollider, .color = color}));
        }
    }

    status.check(runKernel(q, c.zarnet_gradient_sub, grid, grid,
                           GradientSubArgs{.vel = c.vel, .pres = c.pres, .collider = c.collider,
                                           .hasCollider = v.projectionCollider}));

    status.check(runKernel(q, c.zarnet_advect, grid, grid,
                           AdvectArgs{.vel_out = c.velOut, .vel_in = c.vel, .dye_out = c.dyeOut, .dye_in = c.dye,
                                      .dt = dt, .dissipation = v.dissipation, .collider = c.collider,
                                      .hasCollider = v.hasCollider, .velDissipation = v.velDissipation,
                                      .friction = s.friction, .viscosity = s.viscosity,
                                      .oneWayMode = v.oneWayMode}));
    std::swap(c.vel, c.velOut);
    std::swap(c.dye, c.dyeOut);
    // Nothing here compares this edge with fineEdge; holdFineGrid must have sized the pair for it
    // beforehand.
    c.dyeN = v.dyeN;
    const std::size_t fine = std::size_t(c.dyeN);

    // At dyeN equal to gridN the fine pair is neither advected nor swapped, and the coarse dye
    // alone moves on.
    if (c.dyeN > c.gridN) {
        status.check(runKernel(q, c.zarnet_advect_dye, fineAdvectionColumns(c.dyeN), fine,
                               AdvectDyeArgs{.dye_out = c.dyeHiOut, .dye_in = c.dyeHi, .vel_in = c.vel, .dt = dt,
                                             .dissipation = v.dissipation, .dyeN = c.dyeN, .collider = c.collider,
                                             .hasCollider = v.hasCollider, .oneWayMode = v.oneWayMode}));
        std::swap(c.dyeHi, c.dyeHiOut);
    }

    const bool ageOn = s.cellLife > OFF_THRESHOLD;
    if (ageOn) {
        // Uses the velocity just advected, since c.vel was swapped above. Both time steps are
        // passed, the simulated one and the one with simSpeed divided out.
        status.check(runKernel(q, c.zarnet_advect_age, grid, grid,
                               AdvectAgeArgs{.age_out = c.ageOut, .age_in = c.age, .vel_in = c.vel, .simDt = dt,
                                             .wallDt = v.wallDt}));
        std::swap(c.age, c.ageOut);
        for (int i = 0; i < AGE_BLUR_PASSES; ++i) {
            status.check(
                runKernel(q, c.zarnet_blur_age, grid, grid, BlurAgeArgs{.age_out = c.ageOut, .age_in = c.age}));
            // Swapping after each pass feeds its result to the next and leaves the newest ages in
            // c.age for the reset below.
            std::swap(c.age, c.ageOut);
        }
    }

    status.check(runKernel(q, c.zarnet_inject, grid, grid, injectArgs(c, dt, time, s, v)));

    if (c.dyeN > c.gridN) {
        // Gets the emission only through emit_buf, so it has to follow the coarse injection.
        status.check(runKernel(q, c.zarnet_inject_hires, fine, fine,
                               InjectHiresArgs{.emit_buf = c.emit_buf, .dyeHi = c.dyeHi, .dyeN = c.dyeN}));
    }

    if (ageOn) {
        // Runs after advection and blur, which would otherwise smear the freshly reset ages into
        // their surroundings.
        status.check(runKernel(q, c.zarnet_reset_age_at_source, grid, grid,
                               ResetAgeArgs{.age = c.age, .srcX = s.srcX, .srcY = s.srcY, .emitRadius = s.emitRadius,
                                            .enablePoint2 = v.enablePoint2, .srcX2 = s.srcX2, .srcY2 = s.srcY2,
                                            .edgeMap = c.edgeMap, .hasEdgeMap = v.hasEdgeMap}));
    }
    // A failed kernel does not stop the later ones or the swaps, so after an error the buffers may
    // hold a partly advanced state. liveStep is not touched here; keeping it right is up to the
    // caller.
    return status.first();
}

}  // namespace zarnet
