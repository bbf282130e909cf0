#pragma once
// The part of a frame both render commands share: from a filled plan and the
// layer worlds to shaded pixels in a cleared output world.

#include <CL/cl.h>

#include <cstdint>
#include <functional>
#include <string>

#include "gpu/simulate.h"
#include "gpu/solver.h"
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

// What a frame has to tell the host's user beyond its pixels and error.
struct FrameNotice {
    // The quality the frame asked for (after the resolution's drop) and the
    // one it was rendered at: lower when the device had no room for the
    // asked quality's fine grid. 0 when the frame did not get that far.
    int32_t askedQuality = 0;
    int32_t renderedQuality = 0;
    // For a device that failed to set up: the failed call and its status
    // (setupFailureText), and the compiler's messages when the build failed.
    std::string setupFailure;
    std::string buildLog;
};

// The host's error for a failed OpenCL status: PF_Err_OUT_OF_MEMORY where
// host or device memory ran out, else PF_Err_INTERNAL_STRUCT_DAMAGED (the
// solver's state can no longer be trusted); PF_Err_NONE for CL_SUCCESS.
PF_Err hostError(cl_int status);

// The host's progress and abort callbacks as the simulation's abort check:
// each check shows the steps done of the steps needed through the progress
// callback and stops the frame when it, or the abort callback asked before
// a step, answers an error (the user cancelled). Empty when the host has
// neither. Holds on to in_data, which must outlive it.
AbortCheck hostAbortCheck(const PF_InData& in_data);

// Completes a copy of the settings (the plan's, with this frame's layer
// placements) with the shading choices, the reduced quality and the
// grid-normalised emitter points, builds and uploads the layer maps, brings
// the simulation to the plan's frame (on from the kept state when it matches,
// else from frame 0) and shades into the output, which must already be
// cleared. A failure on the way clears the output again and returns the
// host's error for it; PF_Interrupt_CANCEL, with the output left cleared,
// when the abort check asks to stop between two steps. Other render threads
// wait while it holds the solver. The solver's context does the work; its
// history and room are read and kept up to date. Without a runtime, platform or device it
// does nothing and returns PF_Err_NONE: the frame stays transparent. When a
// device failed to set up, every frame is the host's error for that failure
// (a failed set-up is not tried again: see docs/architecture.md), with the failure in
// the notice. The notice, when given, also gets the qualities asked and got.
// A store, when given, holds states from other processes (simulate); with
// `shade` false the frame is simulated and its output left cleared.
PF_Err renderPlanToOutput(Solver& solver, const RenderPlan& plan, const SimSettings& settings,
                          PF_EffectWorld& output, const FrameLayers& layers, float resolutionFactor,
                          const AbortCheck& abort = {}, FrameNotice* notice = nullptr,
                          StateStore* store = nullptr, bool shade = true);

}  // namespace zarnet
