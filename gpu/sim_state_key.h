#pragma once
// The restart rule: what determines the evolving state after a step, so
// that a later request can tell whether it may go on from that state: the
// settings the step reads (the fields of every control the control table
// marks as read by each step or by the whole run, and the layers'
// presence, rectangles and placement), dt, the grid edge and the layer maps
// on the device. What changes per step (the emitters, and with Animated
// Controls 2 the stepped controls) is compared step by step
// (gpu/continue_simulation.h). Every comparison is on bit patterns: -0 and
// 0 differ, a NaN equals itself.

#include <array>
#include <cstddef>
#include <cstdint>

#include "gpu/controls.h"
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

// The settings fields no control fills, by who reads them. Every field of
// SimSettings is one control's or in exactly one of these lists.
inline constexpr std::array<uint32_t SimSettings::*, 4> LAYER_FLAGS = {
    &SimSettings::hasSourceLayer, &SimSettings::sourceXformValid, &SimSettings::hasCollider,
    &SimSettings::colliderXformValid,
};
inline constexpr std::array<int32_t SimSettings::*, 6> LAYER_INTEGERS = {
    &SimSettings::sourceRectLeft, &SimSettings::sourceRectTop, &SimSettings::layerWidth,
    &SimSettings::layerHeight, &SimSettings::colliderRectLeft, &SimSettings::colliderRectTop,
};
inline constexpr std::array<float SimSettings::*, 12> LAYER_PLACEMENT = {
    &SimSettings::sourcePosX, &SimSettings::sourcePosY, &SimSettings::sourceInvScaleX,
    &SimSettings::sourceInvScaleY, &SimSettings::sourceAnchorX, &SimSettings::sourceAnchorY,
    &SimSettings::colliderPosX, &SimSettings::colliderPosY, &SimSettings::colliderInvScaleX,
    &SimSettings::colliderInvScaleY, &SimSettings::colliderAnchorX, &SimSettings::colliderAnchorY,
};
// Set by the driver per step from the emitter paths.
inline constexpr std::array<float SimSettings::*, 4> EMITTER_VELOCITIES = {
    &SimSettings::forceDirX, &SimSettings::forceDirY, &SimSettings::forceDir2X, &SimSettings::forceDir2Y,
};
// Chosen per render from the resolution; only the shading reads them.
inline constexpr std::array<int32_t SimSettings::*, 2> SHADING_CHOICES = {
    &SimSettings::ssaaCount, &SimSettings::renderBicubic,
};

// True for the controls whose fields the restart rule compares.
constexpr bool stepped(const Control& c) { return c.reader == Reader::STEP || c.reader == Reader::GRID; }

constexpr std::size_t steppedControlWords() {
    std::size_t n = 0;
    for (const Control& c : CONTROLS)
        if (stepped(c)) n += std::size_t(controlWords(c));
    return n;
}

// The stepped fields as bit patterns (flags as 0 or 1).
inline constexpr std::size_t STEPPED_SETTINGS_WORDS =
    LAYER_FLAGS.size() + LAYER_INTEGERS.size() + LAYER_PLACEMENT.size() + steppedControlWords();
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
