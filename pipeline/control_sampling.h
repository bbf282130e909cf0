#pragma once
// Animated Controls 2: every control the simulation reads each step, sampled
// at the time of each frame from 0 to the plan's frame; those whose value
// changes on the way become the plan's tracks (gpu/control_tracks.h), the
// rest keep the frame's own value, which is then every step's.

#include <cstdint>

#include "gpu/control_tracks.h"
#include "pipeline/render_plan.h"
#include "sdk/AE_Effect.h"

namespace zarnet {

// Fills the plan's tracks when its settings ask for Animated Controls 2,
// else leaves it without. A failed checkout or allocation leaves it without
// tracks and returns the error.
PF_Err sampleControlTracks(const PF_InData& in_data, RenderPlan& plan);

// The plan's tracks as the simulation reads them.
ControlTracks planTracks(const RenderPlan& plan);

// FNV-1a over the tracked positions and words, for the cache identity.
uint32_t tracksHash(const RenderPlan& plan);

}  // namespace zarnet
