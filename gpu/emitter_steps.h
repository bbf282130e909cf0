#pragma once
// The emitters step by step along their paths: where each emitter stands at
// a step and the velocity it moves with, as the driver places them before
// the step and as the kept record compares them.

#include <cstdint>

#include "gpu/sim_settings.h"

namespace zarnet {

// Per-frame displacement in grid-normalised units times this gives cells per step.
inline constexpr float PATH_VELOCITY_SCALE = 384.0f;
// Smaller displacements count as standing still.
inline constexpr float PATH_MOVE_EPSILON = 0.0005f;

// Moves one emitter to frame `frame` of its path (x, y pairs per frame) and
// gives it the velocity of its move since the frame before, in cells per
// step. Past the path's end, or with no path, the position keeps its value
// and the velocity is 0.
void followPath(const float* path, int32_t pathLen, int32_t frame, float& x, float& y, float& vx, float& vy);

// The emitter fields one step reads; the rest of the settings stay fixed.
struct EmitterStep {
    float srcX, srcY, forceDirX, forceDirY;
    float srcX2, srcY2, forceDir2X, forceDir2Y;
};
// On bit patterns, as the restart rule compares.
bool sameEmitters(const EmitterStep& a, const EmitterStep& b);

struct EmitterPaths {
    const float* path1 = nullptr;  // pathLen (x, y) pairs, or null
    const float* path2 = nullptr;  // read only while the second point is on
    int32_t pathLen = 0;
};

// The emitters at step i: on their paths with the velocity of the move into
// i; past a path's end at its last point and still; without a path at the
// settings' place and still. A second point that is off keeps the settings'
// four fields as they are.
EmitterStep emittersAt(const SimSettings& settings, const EmitterPaths& paths, int32_t i);
void placeEmitters(SimSettings& settings, const EmitterStep& e);

}  // namespace zarnet
