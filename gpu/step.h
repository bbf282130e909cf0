#pragma once
// One simulation step: the fixed list of passes, enqueued without waiting.

#include "gpu/solver_context.h"
#include "pipeline/sim_settings.h"

namespace zarnet {

void step(SolverContext& ctx, float dt, float time, const SimSettings& settings);

}  // namespace zarnet
