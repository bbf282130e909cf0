#pragma once
// The effect's identity and declared behaviour. The module's global set-up
// and the property-list generator both read these, so the two never differ.

#include <cstdint>

#include "sdk/AE_Effect.h"

namespace zarnet {

inline constexpr const char* EFFECT_NAME = "Zarnet";
inline constexpr const char* EFFECT_CATEGORY = "Tamsor";
inline constexpr const char* EFFECT_MATCH_NAME = "Tamsor Zarnet";
inline constexpr const char* EFFECT_DESCRIPTION = "2D Zarnet Simulation - GPU Navier-Stokes";
inline constexpr const char* EFFECT_ENTRY_POINT = "EffectMain";
inline constexpr const char* EFFECT_VERSION_TEXT = "1.0.0";

inline constexpr int32_t EFFECT_MAJOR_VERSION = 1;
inline constexpr int32_t EFFECT_MINOR_VERSION = 0;
inline constexpr int32_t EFFECT_BUGFIX_VERSION = 0;
inline constexpr int32_t EFFECT_BUILD = 1;

inline constexpr uint32_t EFFECT_VERSION = PF_VERSION(EFFECT_MAJOR_VERSION, EFFECT_MINOR_VERSION,
                                                      EFFECT_BUGFIX_VERSION, PF_Stage_RELEASE,
                                                      EFFECT_BUILD);
static_assert(EFFECT_VERSION == 0x80601);

// Wide time input: pre-render reads Source Point at every earlier frame.
inline constexpr int32_t EFFECT_OUT_FLAGS = PF_OutFlag_WIDE_TIME_INPUT | PF_OutFlag_NON_PARAM_VARY |
                                            PF_OutFlag_DEEP_COLOR_AWARE |
                                            PF_OutFlag_SEND_UPDATE_PARAMS_UI;

// Mixing GUID dependencies: the frame number, the emitter paths and the
// instance id join each frame's cache identity. Threaded rendering: frames
// may render on several threads at once; they take turns on the solver and
// only read the sequence data.
inline constexpr int32_t EFFECT_OUT_FLAGS2 =
    PF_OutFlag2_REVEALS_ZERO_ALPHA | PF_OutFlag2_SUPPORTS_SMART_RENDER |
    PF_OutFlag2_FLOAT_COLOR_AWARE | PF_OutFlag2_AUTOMATIC_WIDE_TIME_INPUT |
    PF_OutFlag2_I_MIX_GUID_DEPENDENCIES | PF_OutFlag2_SUPPORTS_THREADED_RENDERING;
static_assert(EFFECT_OUT_FLAGS2 == 0x08221480);

// The effect API version the module is built for (property list eSVR).
inline constexpr uint16_t EFFECT_API_MAJOR = PF_PLUG_IN_VERSION;
inline constexpr uint16_t EFFECT_API_MINOR = PF_PLUG_IN_SUBVERS;

}  // namespace zarnet
