#include "host/param_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "pipeline/param_positions.h"

namespace zarnet {
namespace {

enum class ParamKind { GROUP_START, GROUP_END, LAYER, POINT, ANGLE, CHECKBOX, FLOAT_SLIDER, POPUP, COLOR };

struct ParamRow {
    int32_t id;
    ParamKind kind;
    const char* name;  // empty for group ends
    int32_t flags;
    float minimum;      // float sliders: valid and slider range
    float maximum;
    float dephault;     // slider value, angle in degrees, 1-based popup choice
    float pointX;       // points: default in percent of the layer
    float pointY;
    uint8_t red, green, blue;  // colours
    int16_t choiceCount;       // popups
    const char* choices;       // popups: choices separated by '|'
};

constexpr const char* MODES = "Original|Color|Dual Color|Random Color|Gradient";
constexpr const char* BLENDS = "Add|Screen|Normal";
constexpr const char* QUALITIES = "Standard|High|Ultra|Extreme";

constexpr int32_t SKIP_REVEAL = PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN;

constexpr ParamRow group(int32_t id, const char* name, int32_t flags = 0) {
    return {id, ParamKind::GROUP_START, name, flags, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr};
}
constexpr ParamRow groupEnd(int32_t id) {
    return {id, ParamKind::GROUP_END, "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr};
}
constexpr ParamRow layer(int32_t id, const char* name) {
    return {id, ParamKind::LAYER, name, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr};
}
constexpr ParamRow point(int32_t id, const char* name, float xPercent, float yPercent, int32_t flags = 0) {
    return {id, ParamKind::POINT, name, flags, 0, 0, 0, xPercent, yPercent, 0, 0, 0, 0, nullptr};
}
constexpr ParamRow angle(int32_t id, const char* name, float degrees, int32_t flags = 0) {
    return {id, ParamKind::ANGLE, name, flags, 0, 0, degrees, 0, 0, 0, 0, 0, 0, nullptr};
}
constexpr ParamRow checkbox(int32_t id, const char* name, int32_t flags) {
    return {id, ParamKind::CHECKBOX, name, flags, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr};
}
constexpr ParamRow slider(int32_t id, const char* name, float minimum, float maximum, float dephault) {
    return {id, ParamKind::FLOAT_SLIDER, name, 0, minimum, maximum, dephault, 0, 0, 0, 0, 0, 0, nullptr};
}
constexpr ParamRow popup(int32_t id, const char* name, int16_t count, const char* choices, float dephault) {
    return {id, ParamKind::POPUP, name, 0, 0, 0, dephault, 0, 0, 0, 0, 0, count, choices};
}
constexpr ParamRow color(int32_t id, const char* name, uint8_t r, uint8_t g, uint8_t b) {
    return {id, ParamKind::COLOR, name, 0, 0, 0, 0, 0, 0, r, g, b, 0, nullptr};
}

// Rows for positions 1 to 77 (index = position - 1).
// Positions 33 and 34 carry crossed IDs (34, 33): saved projects rely on them.
constexpr std::array<ParamRow, PARAM_COUNT - 1> TABLE = {{
    group(1, "Input"),
    layer(2, "Source Layer"),
    point(3, "Source Point", 50, 50),
    angle(4, "Rotation", 90),
    checkbox(5, "Enable Second Source", PF_ParamFlag_SUPERVISE),
    point(6, "Source Point 2", 65, 50, SKIP_REVEAL),
    angle(7, "Rotation 2", 270, SKIP_REVEAL),
    groupEnd(8),
    group(9, "Emitter"),
    slider(10, "Emit Radius", 0, 200, 30),
    slider(11, "Force", 0, 200, 60),
    slider(12, "Intensity", 0, 200, 120),
    slider(13, "Spread", 0, 180, 45),
    slider(14, "Life", 0, 100, 10),
    slider(15, "Fade", 0, 100, 15),
    slider(16, "Cell Life", 0, 20, 0),
    groupEnd(17),
    group(18, "Physics"),
    slider(19, "Speed", 0, 200, 100),
    slider(20, "Speed", 0, 200, 10),
    slider(21, "Gravity", -200, 200, -5),
    slider(22, "Wind X", -200, 200, 0),
    slider(23, "Wind Y", -200, 200, 0),
    slider(24, "Buoyancy", 0, 100, 30),
    groupEnd(25),
    group(26, "Turbulence"),
    slider(27, "Amount", 0, 100, 0),
    slider(28, "Size", 1, 200, 50),
    slider(29, "Speed", 0, 200, 100),
    slider(30, "Wiggle", 0, 100, 0),
    groupEnd(31),
    group(32, "Zarnet"),
    slider(34, "Vorticity", 0, 50, 10),
    slider(33, "Dissipation", 0, 10, 3),
    slider(35, "Swirl", -100, 100, 0),
    slider(36, "Viscosity", 0, 50, 0),
    groupEnd(37),
    group(38, "Animation"),
    slider(39, "Tail Length", 0, 100, 50),
    slider(40, "Velocity Dissipation", 0, 100, 20),
    slider(41, "Front Bombe", 0, 200, 100),
    slider(42, "Wake Width", 0, 200, 50),
    groupEnd(43),
    group(44, "Post Process"),
    slider(45, "Shading", 0, 100, 50),
    slider(46, "Bloom Intensity", 0, 100, 10),
    slider(47, "Bloom Threshold", 0, 100, 15),
    groupEnd(48),
    group(49, "Collider"),
    layer(50, "Collider Layer"),
    slider(51, "Bounce", 0, 100, 50),
    slider(52, "Friction", 0, 100, 30),
    groupEnd(53),
    group(54, "Color"),
    popup(55, "Color Mode", 5, MODES, 3),
    color(56, "Color", 255, 255, 255),
    color(57, "Dual Color A", 255, 255, 255),
    color(58, "Dual Color B", 255, 50, 150),
    angle(59, "Color Mix", 0),
    angle(60, "Color Random", 0),
    group(61, "Second Source Color", SKIP_REVEAL),
    popup(62, "Color Mode", 5, MODES, 3),
    color(63, "Color", 255, 255, 255),
    color(64, "Dual Color A", 255, 255, 255),
    color(65, "Dual Color B", 50, 150, 255),
    angle(66, "Color Mix", 0),
    angle(67, "Color Random", 0),
    groupEnd(68),
    slider(69, "Gradient Period", 0.2f, 8, 1.5f),
    slider(70, "Saturation", -100, 100, 0),
    slider(71, "Exposure", -10, 10, 0),
    groupEnd(72),
    group(73, "Output"),
    popup(74, "Blend Mode", 3, BLENDS, 2),
    slider(75, "Opacity", 0, 100, 100),
    groupEnd(76),
    popup(77, "Quality", 4, QUALITIES, 2),
}};

constexpr PF_Fixed toFixed(float v) { return PF_Fixed(v * 65536.0f); }

// The host record that declares one row: zero-filled, then the row's values.
PF_ParamDef paramDef(const ParamRow& row) {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.uu.id = row.id;
    def.flags = row.flags;
    std::strncpy(def.name, row.name, PF_MAX_EFFECT_PARAM_NAME_LEN);
    switch (row.kind) {
    case ParamKind::GROUP_START:
        def.param_type = PF_Param_GROUP_START;
        break;
    case ParamKind::GROUP_END:
        def.param_type = PF_Param_GROUP_END;
        break;
    case ParamKind::LAYER:
        def.param_type = PF_Param_LAYER;
        def.u.ld.dephault = PF_LayerDefault_NONE;
        break;
    case ParamKind::POINT:
        def.param_type = PF_Param_POINT;
        def.u.td.x_value = def.u.td.x_dephault = toFixed(row.pointX);
        def.u.td.y_value = def.u.td.y_dephault = toFixed(row.pointY);
        break;
    case ParamKind::ANGLE:
        def.param_type = PF_Param_ANGLE;
        def.u.ad.value = def.u.ad.dephault = toFixed(row.dephault);
        break;
    case ParamKind::CHECKBOX:
        def.param_type = PF_Param_CHECKBOX;
        def.u.bd.u.nameptr = "";  // no label beside the box
        break;
    case ParamKind::FLOAT_SLIDER:
        def.param_type = PF_Param_FLOAT_SLIDER;
        def.u.fs_d.valid_min = def.u.fs_d.slider_min = row.minimum;
        def.u.fs_d.valid_max = def.u.fs_d.slider_max = row.maximum;
        def.u.fs_d.value = row.dephault;
        def.u.fs_d.dephault = row.dephault;
        def.u.fs_d.precision = PF_Precision_HUNDREDTHS;
        break;
    case ParamKind::POPUP:
        def.param_type = PF_Param_POPUP;
        def.u.pd.num_choices = row.choiceCount;
        def.u.pd.dephault = A_short(row.dephault);
        def.u.pd.value = PF_ParamValue(row.dephault);
        def.u.pd.u.namesptr = row.choices;
        break;
    case ParamKind::COLOR:
        def.param_type = PF_Param_COLOR;
        def.u.cd.value = def.u.cd.dephault = PF_Pixel{255, row.red, row.green, row.blue};
        break;
    }
    return def;
}

}  // namespace

std::string qualityName(int32_t quality) {
    const std::string_view names = QUALITIES;
    std::size_t start = 0;
    for (int32_t q = 1; start <= names.size(); ++q) {
        const std::size_t end = std::min(names.find('|', start), names.size());
        if (q == quality) return std::string(names.substr(start, end - start));
        start = end + 1;
    }
    // snprintf, not std::to_string: its digit table would be exported from the module.
    char number[16];
    std::snprintf(number, sizeof number, "%d", int(quality));
    return number;
}

PF_ParamDef declaredParam(int32_t position) { return paramDef(TABLE.at(std::size_t(position - 1))); }

PF_Err paramsSetup(const PF_InData& in_data, PF_OutData& out_data) {
    if (!in_data.inter.add_param) return PF_Err_BAD_CALLBACK_PARAM;
    for (const ParamRow& row : TABLE) {
        PF_ParamDef def = paramDef(row);
        if (const PF_Err err = in_data.inter.add_param(in_data.effect_ref, -1, &def)) return err;
    }
    out_data.num_params = PARAM_COUNT;
    return PF_Err_NONE;
}

}  // namespace zarnet
