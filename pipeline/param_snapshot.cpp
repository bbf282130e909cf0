#include "pipeline/param_snapshot.h"

#include "pipeline/param_checkout.h"
#include "pipeline/param_positions.h"

namespace zarnet {
namespace {

using S = SimSettings;

constexpr SnapshotRow point(int32_t pos, float S::*x, float S::*y) { return {pos, Conversion::POINT, 1, x, y}; }
constexpr SnapshotRow slider(int32_t pos, float S::*f, float divisor) { return {pos, Conversion::SLIDER, divisor, f}; }
constexpr SnapshotRow angle(int32_t pos, float S::*f) { return {pos, Conversion::ANGLE, 1, f}; }
constexpr SnapshotRow colour(int32_t pos, float S::*r, float S::*g, float S::*b) {
    return {pos, Conversion::COLOR, 1, r, g, b};
}
constexpr SnapshotRow popup(int32_t pos, int32_t S::*i) {
    return {pos, Conversion::POPUP, 1, nullptr, nullptr, nullptr, i};
}

constexpr std::array<SnapshotRow, SNAPSHOT_ROWS> TABLE = {{
    point(POS_SOURCE_POINT, &S::srcX, &S::srcY),
    slider(POS_EMIT_RADIUS, &S::emitRadius, 100),
    slider(POS_FORCE, &S::force, 1),
    slider(POS_INTENSITY, &S::intensity, 100),
    angle(POS_ROTATION, &S::rotationDeg),
    {POS_ENABLE_POINT2, Conversion::CHECKBOX, 1, nullptr, nullptr, nullptr, nullptr, &S::enablePoint2},
    point(POS_SOURCE_POINT2, &S::srcX2, &S::srcY2),
    angle(POS_ROTATION2, &S::rotation2Deg),
    slider(POS_SPREAD, &S::spreadDeg, 1),
    slider(POS_LIFE, &S::life, 100),
    slider(POS_FADE, &S::fade, 100),
    slider(POS_CELL_LIFE, &S::cellLife, 1),
    slider(POS_SIM_SPEED, &S::simSpeed, 100),
    {POS_LAUNCH_SPEED, Conversion::LAUNCH_SPEED, 100, &S::launchSpeed},
    slider(POS_GRAVITY, &S::gravity, 100),
    slider(POS_WIND_X, &S::windX, 100),
    slider(POS_WIND_Y, &S::windY, 100),
    slider(POS_BUOYANCY, &S::buoyancy, 100),
    slider(POS_VORTICITY, &S::vorticity, 1),
    slider(POS_TURB_AMOUNT, &S::turb_strength, 100),
    slider(POS_TURB_SIZE, &S::turb_size, 100),
    slider(POS_TURB_SPEED, &S::turb_speed, 100),
    slider(POS_WIGGLE, &S::wiggle, 100),
    slider(POS_DISSIPATION, &S::dissipation, 50),
    slider(POS_SWIRL, &S::swirl, 100),
    slider(POS_VISCOSITY, &S::viscosity, 100),
    slider(POS_TAIL_LENGTH, &S::tailLength, 100),
    slider(POS_VELOCITY_DISSIPATION, &S::velocityDissipation, 100),
    slider(POS_FRONT_BOMBE, &S::frontBombe, 100),
    slider(POS_WAKE_WIDTH, &S::wakeWidth, 100),
    slider(POS_SHADING, &S::brightness, 100),
    slider(POS_BLOOM_INTENSITY, &S::bloomIntensity, 100),
    slider(POS_BLOOM_THRESHOLD, &S::bloomThreshold, 100),
    popup(POS_COLOR_MODE, &S::colorMode),
    colour(POS_COLOR, &S::tintR, &S::tintG, &S::tintB),
    colour(POS_DUAL_COLOR_A, &S::cAR, &S::cAG, &S::cAB),
    colour(POS_DUAL_COLOR_B, &S::cBR, &S::cBG, &S::cBB),
    angle(POS_COLOR_MIX, &S::mixAngDeg),
    angle(POS_COLOR_RANDOM, &S::randomAngDeg),
    popup(POS_COLOR_MODE2, &S::colorMode2),
    colour(POS_COLOR2, &S::tintR2, &S::tintG2, &S::tintB2),
    colour(POS_DUAL_COLOR_A2, &S::cAR2, &S::cAG2, &S::cAB2),
    colour(POS_DUAL_COLOR_B2, &S::cBR2, &S::cBG2, &S::cBB2),
    angle(POS_COLOR_MIX2, &S::mixAngDeg2),
    angle(POS_COLOR_RANDOM2, &S::randomAngDeg2),
    slider(POS_SATURATION, &S::saturation, 100),
    slider(POS_EXPOSURE, &S::exposure, 1),
    popup(POS_BLEND_MODE, &S::blendMode),
    slider(POS_OPACITY, &S::opacity, 100),
    popup(POS_QUALITY, &S::quality),
    slider(POS_GRADIENT_PERIOD, &S::gradientPeriod, 1),
    slider(POS_BOUNCE, &S::bounce, 100),
    slider(POS_FRICTION, &S::friction, 100),
}};

}  // namespace

const std::array<SnapshotRow, SNAPSHOT_ROWS>& snapshotTable() { return TABLE; }

void applySnapshotRow(const SnapshotRow& row, const PF_ParamDef& def, SimSettings& settings) {
    switch (row.conversion) {
    case Conversion::POINT:
        settings.*row.a = fixedToFloat(def.u.td.x_value);
        settings.*row.b = fixedToFloat(def.u.td.y_value);
        break;
    case Conversion::SLIDER:
        // Sliders arrive as doubles and become float before any scaling (a divisor of 1 keeps it exact).
        settings.*row.a = float(def.u.fs_d.value) / row.divisor;
        break;
    case Conversion::LAUNCH_SPEED: {
        const float value = float(def.u.fs_d.value);
        const float scaled = value / row.divisor;
        settings.*row.a = value <= 100.0f ? scaled : scaled * scaled;
        break;
    }
    case Conversion::ANGLE:
        settings.*row.a = fixedToFloat(def.u.ad.value);
        break;
    case Conversion::CHECKBOX:
        settings.*row.flag = def.u.bd.value != 0;
        break;
    case Conversion::POPUP:
        settings.*row.integer = def.u.pd.value;
        break;
    case Conversion::COLOR:
        settings.*row.a = colourToFloat(def.u.cd.value.red);
        settings.*row.b = colourToFloat(def.u.cd.value.green);
        settings.*row.c = colourToFloat(def.u.cd.value.blue);
        break;
    }
}

PF_Err readParamSnapshot(const PF_InData& in_data, SimSettings& settings) {
    for (const SnapshotRow& row : TABLE) {
        const PF_Err err = readParamAt(in_data, row.position, in_data.current_time,
                                       [&](const PF_ParamDef& def) { applySnapshotRow(row, def, settings); });
        if (err) return err;
    }
    return PF_Err_NONE;
}

}  // namespace zarnet
