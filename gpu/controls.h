#pragma once
// The effect's controls, each declared once: position (its place in the
// list), ID, kind, name, range, default, the settings field(s) it fills and
// who reads it. The host's parameter table, the positions, the parameter
// snapshot and the restart rule all derive from this list.
//
// It lives here, beside the settings record, because the lowest of its users
// is the restart rule in this folder, and includes point down only; it holds
// plain values and no host type, so the host side turns a row into its own
// record (host/param_table.cpp) and the pipeline reads the host's values into
// the fields (pipeline/param_snapshot.cpp).
//
// Adding a control: one line in ZARNET_CONTROLS (at the end: projects store
// values by ID and the host by position), its field in SimSettings, and its
// use in a kernel argument or the shading; the property test over the table
// fails while the use is missing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gpu/sim_settings.h"

namespace zarnet {

enum class ControlKind : uint8_t { GROUP_START, GROUP_END, LAYER, POINT, ANGLE, CHECKBOX, FLOAT_SLIDER, POPUP, COLOR };

// How the host's value becomes the settings field(s).
enum class Conversion : uint8_t {
    NONE,          // groups and layers fill no field here
    POINT,         // fixed x, y to layer pixels
    SLIDER,        // float value / divisor
    LAUNCH_SPEED,  // v / 100 up to 100, (v / 100)^2 above
    ANGLE,         // fixed to degrees
    CHECKBOX,      // 1 when non-zero
    POPUP,         // 1-based choice, unchanged
    COLOR,         // red, green, blue bytes / 255
};

// Who reads a control's value, which decides when it is read and whether a
// change to it restarts the simulation.
enum class Reader : uint8_t {
    NONE,  // groups; layers, whose presence and maps the restart rule sees on its own
    PATH,  // the simulation, step by step along the emitter paths (source points)
    STEP,  // the simulation, each step; with Animated Controls 2 at that step's own time
    GRID,  // the simulation, as the grid of the whole run (Quality): one value for every step
    LOOK,  // the shading only, at the frame's own time
    PLAN,  // how the frame's values are gathered (Animated Controls)
};

// Host flags, in the host's terms on the host side.
inline constexpr uint8_t CONTROL_SUPERVISED = 1;       // the effect hears of changes to it
inline constexpr uint8_t CONTROL_REVEAL_SKIPPED = 2;   // not revealed when the effect shows it again

struct Control {
    int32_t id = 0;
    ControlKind kind = ControlKind::GROUP_START;
    const char* name = "";
    uint8_t flags = 0;
    float minimum = 0;   // float sliders: valid and slider range
    float maximum = 0;
    float dephault = 0;  // slider value, angle in degrees, 1-based popup choice, checkbox 0/1
    float pointX = 0;    // points: default in percent of the layer
    float pointY = 0;
    uint8_t red = 0, green = 0, blue = 0;  // colours
    int16_t choiceCount = 0;               // popups
    const char* choices = nullptr;         // popups: choices separated by '|'
    Conversion conversion = Conversion::NONE;
    float divisor = 1.0f;
    float SimSettings::*a = nullptr;  // first (or only) float field
    float SimSettings::*b = nullptr;
    float SimSettings::*c = nullptr;
    int32_t SimSettings::*integer = nullptr;
    uint32_t SimSettings::*flag = nullptr;
    Reader reader = Reader::NONE;
};

namespace control_rows {

using S = SimSettings;

inline constexpr const char* MODES = "Original|Color|Dual Color|Random Color|Gradient";
inline constexpr const char* BLENDS = "Add|Screen|Normal";
inline constexpr const char* QUALITIES = "Standard|High|Ultra|Extreme";
inline constexpr const char* ANIMATED = "Shape Whole History|Act From Their Time On";

constexpr Control group(int32_t id, const char* name, uint8_t flags = 0) {
    Control c;
    c.id = id;
    c.kind = ControlKind::GROUP_START;
    c.name = name;
    c.flags = flags;
    return c;
}
constexpr Control groupEnd(int32_t id) {
    Control c;
    c.id = id;
    c.kind = ControlKind::GROUP_END;
    return c;
}
constexpr Control layer(int32_t id, const char* name) {
    Control c = group(id, name);
    c.kind = ControlKind::LAYER;
    return c;
}
constexpr Control point(int32_t id, const char* name, float xPercent, float yPercent, float S::*x, float S::*y,
                        uint8_t flags = 0) {
    Control c = group(id, name, flags);
    c.kind = ControlKind::POINT;
    c.pointX = xPercent;
    c.pointY = yPercent;
    c.conversion = Conversion::POINT;
    c.a = x;
    c.b = y;
    c.reader = Reader::PATH;
    return c;
}
constexpr Control angle(int32_t id, const char* name, float degrees, float S::*field, Reader reader,
                        uint8_t flags = 0) {
    Control c = group(id, name, flags);
    c.kind = ControlKind::ANGLE;
    c.dephault = degrees;
    c.conversion = Conversion::ANGLE;
    c.a = field;
    c.reader = reader;
    return c;
}
constexpr Control checkbox(int32_t id, const char* name, uint8_t flags, uint32_t S::*field, Reader reader) {
    Control c = group(id, name, flags);
    c.kind = ControlKind::CHECKBOX;
    c.conversion = Conversion::CHECKBOX;
    c.flag = field;
    c.reader = reader;
    return c;
}
constexpr Control slider(int32_t id, const char* name, float minimum, float maximum, float dephault,
                         float S::*field, float divisor, Reader reader,
                         Conversion conversion = Conversion::SLIDER) {
    Control c = group(id, name);
    c.kind = ControlKind::FLOAT_SLIDER;
    c.minimum = minimum;
    c.maximum = maximum;
    c.dephault = dephault;
    c.conversion = conversion;
    c.divisor = divisor;
    c.a = field;
    c.reader = reader;
    return c;
}
constexpr Control popup(int32_t id, const char* name, int16_t count, const char* choices, float dephault,
                        int32_t S::*field, Reader reader) {
    Control c = group(id, name);
    c.kind = ControlKind::POPUP;
    c.dephault = dephault;
    c.choiceCount = count;
    c.choices = choices;
    c.conversion = Conversion::POPUP;
    c.integer = field;
    c.reader = reader;
    return c;
}
constexpr Control color(int32_t id, const char* name, uint8_t r, uint8_t g, uint8_t b, float S::*red,
                        float S::*green, float S::*blue, Reader reader) {
    Control c = group(id, name);
    c.kind = ControlKind::COLOR;
    c.red = r;
    c.green = g;
    c.blue = b;
    c.conversion = Conversion::COLOR;
    c.a = red;
    c.b = green;
    c.c = blue;
    c.reader = reader;
    return c;
}

constexpr Reader STEP = Reader::STEP;
constexpr Reader LOOK = Reader::LOOK;
constexpr uint8_t SKIP = CONTROL_REVEAL_SKIPPED;

}  // namespace control_rows

// X(NAME, row) for positions 1, 2, ... in declared order; position 0 is the
// host's input layer. NAME gives the position its name (POS_NAME).
// Positions 33 and 34 carry crossed IDs (34, 33): saved projects rely on them.
// clang-format off
#define ZARNET_CONTROLS(X) \
    X(INPUT_GROUP, group(1, "Input")) \
    X(SOURCE_LAYER, layer(2, "Source Layer")) \
    X(SOURCE_POINT, point(3, "Source Point", 50, 50, &S::srcX, &S::srcY)) \
    X(ROTATION, angle(4, "Rotation", 90, &S::rotationDeg, STEP)) \
    X(ENABLE_POINT2, checkbox(5, "Enable Second Source", CONTROL_SUPERVISED, &S::enablePoint2, STEP)) \
    X(SOURCE_POINT2, point(6, "Source Point 2", 65, 50, &S::srcX2, &S::srcY2, SKIP)) \
    X(ROTATION2, angle(7, "Rotation 2", 270, &S::rotation2Deg, STEP, SKIP)) \
    X(INPUT_END, groupEnd(8)) \
    X(EMITTER_GROUP, group(9, "Emitter")) \
    X(EMIT_RADIUS, slider(10, "Emit Radius", 0, 200, 30, &S::emitRadius, 100, STEP)) \
    X(FORCE, slider(11, "Force", 0, 200, 60, &S::force, 1, STEP)) \
    X(INTENSITY, slider(12, "Intensity", 0, 200, 120, &S::intensity, 100, STEP)) \
    X(SPREAD, slider(13, "Spread", 0, 180, 45, &S::spreadDeg, 1, STEP)) \
    X(LIFE, slider(14, "Life", 0, 100, 10, &S::life, 100, STEP)) \
    X(FADE, slider(15, "Fade", 0, 100, 15, &S::fade, 100, STEP)) \
    X(CELL_LIFE, slider(16, "Cell Life", 0, 20, 0, &S::cellLife, 1, STEP)) \
    X(EMITTER_END, groupEnd(17)) \
    X(PHYSICS_GROUP, group(18, "Physics")) \
    X(LAUNCH_SPEED, slider(19, "Speed", 0, 200, 100, &S::launchSpeed, 100, STEP, Conversion::LAUNCH_SPEED)) \
    X(SIM_SPEED, slider(20, "Speed", 0, 200, 10, &S::simSpeed, 100, Reader::GRID)) \
    X(GRAVITY, slider(21, "Gravity", -200, 200, -5, &S::gravity, 100, STEP)) \
    X(WIND_X, slider(22, "Wind X", -200, 200, 0, &S::windX, 100, STEP)) \
    X(WIND_Y, slider(23, "Wind Y", -200, 200, 0, &S::windY, 100, STEP)) \
    X(BUOYANCY, slider(24, "Buoyancy", 0, 100, 30, &S::buoyancy, 100, STEP)) \
    X(PHYSICS_END, groupEnd(25)) \
    X(TURBULENCE_GROUP, group(26, "Turbulence")) \
    X(TURB_AMOUNT, slider(27, "Amount", 0, 100, 0, &S::turb_strength, 100, STEP)) \
    X(TURB_SIZE, slider(28, "Size", 1, 200, 50, &S::turb_size, 100, STEP)) \
    X(TURB_SPEED, slider(29, "Speed", 0, 200, 100, &S::turb_speed, 100, STEP)) \
    X(WIGGLE, slider(30, "Wiggle", 0, 100, 0, &S::wiggle, 100, STEP)) \
    X(TURBULENCE_END, groupEnd(31)) \
    X(ZARNET_GROUP, group(32, "Zarnet")) \
    X(VORTICITY, slider(34, "Vorticity", 0, 50, 10, &S::vorticity, 1, STEP)) \
    X(DISSIPATION, slider(33, "Dissipation", 0, 10, 3, &S::dissipation, 50, STEP)) \
    X(SWIRL, slider(35, "Swirl", -100, 100, 0, &S::swirl, 100, STEP)) \
    X(VISCOSITY, slider(36, "Viscosity", 0, 50, 0, &S::viscosity, 100, STEP)) \
    X(ZARNET_END, groupEnd(37)) \
    X(ANIMATION_GROUP, group(38, "Animation")) \
    X(TAIL_LENGTH, slider(39, "Tail Length", 0, 100, 50, &S::tailLength, 100, STEP)) \
    X(VELOCITY_DISSIPATION, slider(40, "Velocity Dissipation", 0, 100, 20, &S::velocityDissipation, 100, STEP)) \
    X(FRONT_BOMBE, slider(41, "Front Bombe", 0, 200, 100, &S::frontBombe, 100, STEP)) \
    X(WAKE_WIDTH, slider(42, "Wake Width", 0, 200, 50, &S::wakeWidth, 100, STEP)) \
    X(ANIMATION_END, groupEnd(43)) \
    X(POST_GROUP, group(44, "Post Process")) \
    X(SHADING, slider(45, "Shading", 0, 100, 50, &S::brightness, 100, LOOK)) \
    X(BLOOM_INTENSITY, slider(46, "Bloom Intensity", 0, 100, 10, &S::bloomIntensity, 100, LOOK)) \
    X(BLOOM_THRESHOLD, slider(47, "Bloom Threshold", 0, 100, 15, &S::bloomThreshold, 100, LOOK)) \
    X(POST_END, groupEnd(48)) \
    X(COLLIDER_GROUP, group(49, "Collider")) \
    X(COLLIDER_LAYER, layer(50, "Collider Layer")) \
    X(BOUNCE, slider(51, "Bounce", 0, 100, 50, &S::bounce, 100, STEP)) \
    X(FRICTION, slider(52, "Friction", 0, 100, 30, &S::friction, 100, STEP)) \
    X(COLLIDER_END, groupEnd(53)) \
    X(COLOR_GROUP, group(54, "Color")) \
    X(COLOR_MODE, popup(55, "Color Mode", 5, MODES, 3, &S::colorMode, STEP)) \
    X(COLOR, color(56, "Color", 255, 255, 255, &S::tintR, &S::tintG, &S::tintB, STEP)) \
    X(DUAL_COLOR_A, color(57, "Dual Color A", 255, 255, 255, &S::cAR, &S::cAG, &S::cAB, STEP)) \
    X(DUAL_COLOR_B, color(58, "Dual Color B", 255, 50, 150, &S::cBR, &S::cBG, &S::cBB, STEP)) \
    X(COLOR_MIX, angle(59, "Color Mix", 0, &S::mixAngDeg, STEP)) \
    X(COLOR_RANDOM, angle(60, "Color Random", 0, &S::randomAngDeg, STEP)) \
    X(SECOND_COLOR_GROUP, group(61, "Second Source Color", SKIP)) \
    X(COLOR_MODE2, popup(62, "Color Mode", 5, MODES, 3, &S::colorMode2, STEP)) \
    X(COLOR2, color(63, "Color", 255, 255, 255, &S::tintR2, &S::tintG2, &S::tintB2, STEP)) \
    X(DUAL_COLOR_A2, color(64, "Dual Color A", 255, 255, 255, &S::cAR2, &S::cAG2, &S::cAB2, STEP)) \
    X(DUAL_COLOR_B2, color(65, "Dual Color B", 50, 150, 255, &S::cBR2, &S::cBG2, &S::cBB2, STEP)) \
    X(COLOR_MIX2, angle(66, "Color Mix", 0, &S::mixAngDeg2, STEP)) \
    X(COLOR_RANDOM2, angle(67, "Color Random", 0, &S::randomAngDeg2, STEP)) \
    X(SECOND_COLOR_END, groupEnd(68)) \
    X(GRADIENT_PERIOD, slider(69, "Gradient Period", 0.2f, 8, 1.5f, &S::gradientPeriod, 1, STEP)) \
    X(SATURATION, slider(70, "Saturation", -100, 100, 0, &S::saturation, 100, LOOK)) \
    X(EXPOSURE, slider(71, "Exposure", -10, 10, 0, &S::exposure, 1, LOOK)) \
    X(COLOR_END, groupEnd(72)) \
    X(OUTPUT_GROUP, group(73, "Output")) \
    X(BLEND_MODE, popup(74, "Blend Mode", 3, BLENDS, 2, &S::blendMode, LOOK)) \
    X(OPACITY, slider(75, "Opacity", 0, 100, 100, &S::opacity, 100, LOOK)) \
    X(OUTPUT_END, groupEnd(76)) \
    X(QUALITY, popup(77, "Quality", 4, QUALITIES, 2, &S::quality, Reader::GRID)) \
    X(ANIMATED_CONTROLS, popup(78, "Animated Controls", 2, ANIMATED, 1, &S::animatedControls, Reader::PLAN))
// clang-format on

namespace control_rows {
#define ZARNET_CONTROL_ROW(NAME, ROW) ROW,
inline constexpr std::array TABLE = {ZARNET_CONTROLS(ZARNET_CONTROL_ROW)};
#undef ZARNET_CONTROL_ROW
}  // namespace control_rows

// Position p is CONTROLS[p - 1].
inline constexpr const auto& CONTROLS = control_rows::TABLE;

inline constexpr int32_t CONTROL_COUNT = int32_t(CONTROLS.size());

// Animated Controls: the whole history at each frame's own values, or each
// step at the values of its own time.
inline constexpr int32_t ANIMATED_WHOLE_HISTORY = 1;
inline constexpr int32_t ANIMATED_FROM_THEIR_TIME = 2;

// The control at a position (1 to CONTROL_COUNT).
constexpr const Control& controlAt(int32_t position) { return CONTROLS[std::size_t(position - 1)]; }

// The 32-bit words a control fills (0 to 3), in field order.
constexpr int32_t controlWords(const Control& c) {
    return (c.a ? 1 : 0) + (c.b ? 1 : 0) + (c.c ? 1 : 0) + (c.integer ? 1 : 0) + (c.flag ? 1 : 0);
}

// The words' bit patterns out of settings and back in.
void readControlWords(const Control& c, const SimSettings& s, uint32_t* words);
void writeControlWords(const Control& c, SimSettings& s, const uint32_t* words);

}  // namespace zarnet
