#pragma once
// Simulate-from-zero: clear, step every frame 0..count along the emitter
// paths, wait once.

#include <cstdint>

#include "gpu/solver_context.h"
#include "pipeline/sim_settings.h"

namespace zarnet {

// Per-frame displacement in grid-normalised units times this gives cells per step.
inline constexpr float PATH_VELOCITY_SCALE = 384.0f;
// Smaller displacements count as standing still.
inline constexpr float PATH_MOVE_EPSILON = 0.0005f;

bool simulate(SolverContext& ctx, int32_t count, float dt, const SimSettings& settings,
              const float* path1, const float* path2, int32_t pathLen);

}  // namespace zarnet
