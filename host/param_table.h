#pragma once
// The effect's controls, in declaration order. Code addresses a control by
// its position (0 is the host's input layer); projects store its value by ID.

#include <array>
#include <cstdint>

#include "host/param_positions.h"
#include "sdk/AE_Effect.h"

namespace zarnet {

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

// Rows for positions 1 to 77 (index = position - 1).
const std::array<ParamRow, PARAM_COUNT - 1>& paramTable();

// The host record that declares one row: zero-filled, then the row's values.
PF_ParamDef paramDef(const ParamRow& row);

// Declares every row in order; the first failing add_param ends it.
PF_Err paramsSetup(const PF_InData& in_data, PF_OutData& out_data);

}  // namespace zarnet
