#pragma once
// Positions of the controls that code reads. Position 0 is the host's input
// layer; the declared order of the parameter table fixes the rest.

#include <cstdint>

namespace zarnet {

inline constexpr int32_t PARAM_COUNT = 78;  // the input layer and 77 controls

// Positions the pipeline and the visibility update address.
enum ParamPosition : int32_t {
    POS_INPUT = 0,
    POS_SOURCE_LAYER = 2,
    POS_SOURCE_POINT = 3,
    POS_ROTATION = 4,
    POS_ENABLE_POINT2 = 5,
    POS_SOURCE_POINT2 = 6,
    POS_ROTATION2 = 7,
    POS_EMIT_RADIUS = 10,
    POS_FORCE = 11,
    POS_INTENSITY = 12,
    POS_SPREAD = 13,
    POS_LIFE = 14,
    POS_FADE = 15,
    POS_CELL_LIFE = 16,
    POS_LAUNCH_SPEED = 19,
    POS_SIM_SPEED = 20,
    POS_GRAVITY = 21,
    POS_WIND_X = 22,
    POS_WIND_Y = 23,
    POS_BUOYANCY = 24,
    POS_TURB_AMOUNT = 27,
    POS_TURB_SIZE = 28,
    POS_TURB_SPEED = 29,
    POS_WIGGLE = 30,
    POS_VORTICITY = 33,
    POS_DISSIPATION = 34,
    POS_SWIRL = 35,
    POS_VISCOSITY = 36,
    POS_TAIL_LENGTH = 39,
    POS_VELOCITY_DISSIPATION = 40,
    POS_FRONT_BOMBE = 41,
    POS_WAKE_WIDTH = 42,
    POS_SHADING = 45,
    POS_BLOOM_INTENSITY = 46,
    POS_BLOOM_THRESHOLD = 47,
    POS_COLLIDER_LAYER = 50,
    POS_BOUNCE = 51,
    POS_FRICTION = 52,
    POS_COLOR_MODE = 55,
    POS_COLOR = 56,
    POS_DUAL_COLOR_A = 57,
    POS_DUAL_COLOR_B = 58,
    POS_COLOR_MIX = 59,
    POS_COLOR_RANDOM = 60,
    POS_SECOND_COLOR_GROUP = 61,
    POS_COLOR_MODE2 = 62,
    POS_COLOR2 = 63,
    POS_DUAL_COLOR_A2 = 64,
    POS_DUAL_COLOR_B2 = 65,
    POS_COLOR_MIX2 = 66,
    POS_COLOR_RANDOM2 = 67,
    POS_GRADIENT_PERIOD = 69,
    POS_SATURATION = 70,
    POS_EXPOSURE = 71,
    POS_BLEND_MODE = 74,
    POS_OPACITY = 75,
    POS_QUALITY = 77,
};

}  // namespace zarnet
