#pragma once
// The part of a frame both render commands share: from a filled plan and the
// layer worlds to shaded pixels in a cleared output world.

#include <cstdint>
#include <functional>

#include "gpu/simulate.h"
#include "gpu/solver_context.h"
#include "pipeline/render_plan.h"
#include "sdk/AE_Effect.h"

namespace zarnet {

// Shading and quality choices for a resolution factor (horizontal only).
struct ResolutionChoice {
    int32_t ssaaCount;
    int32_t renderBicubic;
    int32_t qualityDrop;  // levels below the chosen quality, never under 1
};
ResolutionChoice resolutionChoice(float factor);
int32_t reducedQuality(int32_t quality, const ResolutionChoice& choice);

// True when the world has pixels to render into.
bool hasPixels(const PF_EffectWorld& world);
void clearWorld(PF_EffectWorld& world);

// Source and collider layers of this frame, null when absent. The collider
// is fetched only when the maps are built, so a frame that skips the GPU
// never asks for its pixels.
struct FrameLayers {
    const PF_EffectWorld* source = nullptr;
    std::function<const PF_EffectWorld*()> collider;
};

// The host's abort callback as an abort check; empty when the host has none.
// Holds on to in_data, which must outlive it.
AbortCheck hostAbortCheck(const PF_InData& in_data);

// Completes the plan's settings in place (shading choices, grid-normalised
// emitter points), builds and uploads the layer maps, simulates from frame 0
// and shades into the output, which must already be cleared. Does nothing
// when the solver context is not ready. Other render threads wait while it
// holds the solver. PF_Interrupt_CANCEL, with the output left cleared, when
// the abort check asks to stop between two steps.
PF_Err renderPlanToOutput(SolverContext& ctx, RenderPlan& plan, PF_EffectWorld& output, const FrameLayers& layers,
                          float resolutionFactor, const AbortCheck& abort);

}  // namespace zarnet
