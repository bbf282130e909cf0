#pragma once
// One frame's request, from pre-render to smart render. Everything the
// simulate-from-zero rebuild needs travels in this record.

#include <cstdint>

#include "gpu/controls.h"
#include "gpu/sim_settings.h"

namespace zarnet {

// Nominal seconds per frame; bit pattern 0x3D088889.
inline constexpr float FRAME_DURATION = 1.0f / 30.0f;

// Path normalisation falls back to this frame size when the layer has none.
inline constexpr int32_t PATH_DEFAULT_WIDTH = 1920;
inline constexpr int32_t PATH_DEFAULT_HEIGHT = 1080;

struct RenderPlan {
    int32_t frameIndex = 0;
    float frameDuration = 0.0f;
    SimSettings settings{};
    float* path1 = nullptr;  // pathLen pairs (x, y), grid-normalised
    float* path2 = nullptr;  // only when the second source acts (secondSourceActs)
    int32_t pathLen = 0;
    // Animated Controls 2: the stepped controls that change over steps 0 to
    // frameIndex, sampled at each step's time (gpu/control_tracks.h).
    uint32_t* trackWords = nullptr;  // trackLen rows of trackStride words
    int32_t trackStride = 0;
    int32_t trackLen = 0;
    int32_t trackCount = 0;
    int16_t trackPositions[CONTROL_COUNT] = {};
};

}  // namespace zarnet
