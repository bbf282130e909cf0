#pragma once
// PF_Cmd_RENDER as Premiere Pro sends it (it has no smart-render commands):
// the same frame pipeline, with the plan read from the parameters at the
// frame's time and the layers taken from the two layer parameters.

#include "pipeline/frame_render.h"
#include "sdk/AE_Effect.h"

namespace zarnet {

// What the user should learn of the frame goes into notice, when given.
PF_Err renderFromParams(const PF_InData& in_data, PF_ParamDef* params[], PF_LayerDef* output,
                        FrameNotice* notice = nullptr);

}  // namespace zarnet
