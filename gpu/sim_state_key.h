#pragma once
// The restart rule: what determines the evolving state after a step, so
// that a later request can tell whether it may go on from that state: the
// settings the step reads (every field but the emitter positions and the
// shading-only ones), dt, the grid edge and the layer maps on the device.
// The emitters, which change per step, are compared step by step
// (gpu/emitter_steps.h). Every comparison is on bit patterns: -0 and 0
// differ, a NaN equals itself.

#include <array>
#include <cstddef>
#include <cstdint>

#include "gpu/sim_settings.h"

namespace zarnet {

// A layer map on the device, by a hash of the host copy it was written from.
// Known after initialize (its zeros) and after every successful upload;
// unknown after a failed one, and then no state built on it is reused.
struct MapIdentity {
    bool known = true;
    uint64_t hash = 0;  // 0: the zeros of initialize
    // What the host built that copy from, by a hash the builder chose (the
    // layer maps: the layer's pixels, placement and sizes); 0 when not told.
    // While it matches, the host copy need not be built again.
    uint64_t builtFrom = 0;
};

struct DeviceMaps {
    MapIdentity edge, colour, collider;
};

// The settings fields the step reads, and those of the layers' placement
// (which shape the maps). Left out: the eight emitter fields, which the
// driver sets per step, and the fields only the shading reads.
inline constexpr std::array<bool SimSettings::*, 5> STEPPED_FLAGS = {
    &SimSettings::hasSourceLayer, &SimSettings::sourceXformValid, &SimSettings::enablePoint2,
    &SimSettings::hasCollider, &SimSettings::colliderXformValid,
};
inline constexpr std::array<int32_t SimSettings::*, 9> STEPPED_INTEGERS = {
    &SimSettings::sourceRectLeft, &SimSettings::sourceRectTop, &SimSettings::layerWidth,
    &SimSettings::layerHeight, &SimSettings::colorMode, &SimSettings::colorMode2,
    &SimSettings::quality, &SimSettings::colliderRectLeft, &SimSettings::colliderRectTop,
};
inline constexpr std::array<float SimSettings::*, 64> STEPPED_FLOATS = {
    &SimSettings::sourcePosX, &SimSettings::sourcePosY, &SimSettings::sourceInvScaleX,
    &SimSettings::sourceInvScaleY, &SimSettings::sourceAnchorX, &SimSettings::sourceAnchorY,
    &SimSettings::rotation2Deg, &SimSettings::emitRadius, &SimSettings::force,
    &SimSettings::intensity, &SimSettings::rotationDeg, &SimSettings::spreadDeg,
    &SimSettings::life, &SimSettings::fade, &SimSettings::cellLife,
    &SimSettings::launchSpeed, &SimSettings::simSpeed, &SimSettings::gravity,
    &SimSettings::windX, &SimSettings::windY, &SimSettings::buoyancy,
    &SimSettings::vorticity, &SimSettings::turb_strength, &SimSettings::turb_size,
    &SimSettings::turb_speed, &SimSettings::wiggle, &SimSettings::dissipation,
    &SimSettings::swirl, &SimSettings::viscosity, &SimSettings::tailLength,
    &SimSettings::velocityDissipation, &SimSettings::frontBombe, &SimSettings::wakeWidth,
    &SimSettings::tintR, &SimSettings::tintG, &SimSettings::tintB,
    &SimSettings::cAR, &SimSettings::cAG, &SimSettings::cAB,
    &SimSettings::cBR, &SimSettings::cBG, &SimSettings::cBB,
    &SimSettings::mixAngDeg, &SimSettings::randomAngDeg, &SimSettings::tintR2,
    &SimSettings::tintG2, &SimSettings::tintB2, &SimSettings::cAR2,
    &SimSettings::cAG2, &SimSettings::cAB2, &SimSettings::cBR2,
    &SimSettings::cBG2, &SimSettings::cBB2, &SimSettings::mixAngDeg2,
    &SimSettings::randomAngDeg2, &SimSettings::bounce, &SimSettings::friction,
    &SimSettings::colliderPosX, &SimSettings::colliderPosY, &SimSettings::colliderInvScaleX,
    &SimSettings::colliderInvScaleY, &SimSettings::colliderAnchorX, &SimSettings::colliderAnchorY,
    &SimSettings::gradientPeriod,
};

// The stepped fields as bit patterns (flags as 0 or 1).
inline constexpr std::size_t STEPPED_SETTINGS_WORDS =
    STEPPED_FLAGS.size() + STEPPED_INTEGERS.size() + STEPPED_FLOATS.size();
using SteppedSettings = std::array<uint32_t, STEPPED_SETTINGS_WORDS>;
SteppedSettings steppedSettings(const SimSettings& settings);

struct SimStateKey {
    SteppedSettings settings{};
    uint32_t dt = 0;  // bit pattern
    int32_t gridN = 0;
    DeviceMaps maps;
};

SimStateKey simStateKey(const SimSettings& settings, float dt, int32_t gridN, const DeviceMaps& maps);
// False whenever a map on either side is unknown.
bool sameStateKey(const SimStateKey& a, const SimStateKey& b);

}  // namespace zarnet
