#pragma once
// What a rendered frame tells the host's user, through out_data's return_msg
// (the host shows it once the command returns): a device that failed to set
// up, as an error with the first lines of the compiler's messages; a frame
// rendered below the quality asked, as a note said once for each pair of
// qualities while the module is loaded, so a host showing each message does
// not show it for every frame.

#include <string>

#include "host/module_state.h"
#include "pipeline/frame_render.h"
#include "sdk/AE_Effect.h"

namespace zarnet {

// The text for a failed set-up, at most maxBytes: the failure on the first
// line, then whole lines of the compiler's messages while they fit (the
// first of them is cut when it alone is too long). Lines end in '\r', as
// the host's messages do.
std::string setupFailureMessage(const FrameNotice& notice, std::size_t maxBytes);

// Puts the frame's message, if it has one, into out_data.return_msg; an
// error is flagged PF_OutFlag_DISPLAY_ERROR_MESSAGE.
void tellFrameNotice(const FrameNotice& notice, PF_Err err, PF_OutData& out_data, ModuleState& state);

}  // namespace zarnet
