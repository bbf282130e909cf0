/*
 * Turns the rows of the control table into the records the host needs to declare parameters. Both
 * paramsSetup, which registers the whole table, and declaredParam, which answers for one position,
 * build through paramDef, so a default looked up later equals the one declared. Nothing is kept
 * between calls. Separately, quality numbers are turned into names by walking a list split at
 * bars.
 */
#include "host/param_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <stdexcept>
#include <string_view>

#include "gpu/controls.h"

#include "pipeline/param_positions.h"

namespace zarnet {
namespace {

// Only these two bits are translated; any other bit set in a row has no effect on the host's
// flags.
constexpr A_long hostFlags(uint8_t flags) {
    return ((flags & CONTROL_SUPERVISED) ? PF_ParamFlag_SUPERVISE : 0) |
           ((flags & CONTROL_REVEAL_SKIPPED) ? PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN : 0);
}

// 16.16 fixed point: 0.5 becomes 32768. Digits below 1/65536 are cut toward zero, and the value
// must stay within the signed 16-bit whole range for the cast to hold.
constexpr PF_Fixed toFixed(float v) { return PF_Fixed(v * 65536.0f); }

// The host record that declares one control: zero-filled, then its values.
PF_ParamDef paramDef(const Control& row) {
    PF_ParamDef def;
    // Fields a case below leaves alone reach the host as zero; the group and layer cases rely on
    // this.
    std::memset(&def, 0, sizeof def);
    def.uu.id = row.id;
    def.flags = hostFlags(row.flags);
    std::strncpy(def.name_do_not_use_directly, row.name, PF_MAX_EFFECT_PARAM_NAME_LEN);
    switch (row.kind) {
    case ControlKind::GROUP_START:
        def.param_type = PF_Param_GROUP_START;
        break;
    case ControlKind::GROUP_END:
        def.param_type = PF_Param_GROUP_END;
        break;
    case ControlKind::LAYER:
        def.param_type = PF_Param_LAYER;
        def.u.ld.dephault = PF_LayerDefault_NONE;
        break;
    case ControlKind::POINT:
        def.param_type = PF_Param_POINT;
        def.u.td.x_value = def.u.td.x_dephault = toFixed(row.pointX);
        def.u.td.y_value = def.u.td.y_dephault = toFixed(row.pointY);
        break;
    case ControlKind::ANGLE:
        def.param_type = PF_Param_ANGLE;
        def.u.ad.value = def.u.ad.dephault = toFixed(row.dephault);
        break;
    case ControlKind::CHECKBOX:
        def.param_type = PF_Param_CHECKBOX;
        def.u.bd.u.nameptr = "";  // no label beside the box
        def.u.bd.value = def.u.bd.dephault = A_char(row.dephault != 0);
        break;
    case ControlKind::FLOAT_SLIDER:
        def.param_type = PF_Param_FLOAT_SLIDER;
        // The valid range equals the slider's range, so no value outside the drag range can be
        // typed in.
        def.u.fs_d.valid_min = def.u.fs_d.slider_min = row.minimum;
        def.u.fs_d.valid_max = def.u.fs_d.slider_max = row.maximum;
        def.u.fs_d.value = row.dephault;
        def.u.fs_d.dephault = row.dephault;
        def.u.fs_d.precision = PF_Precision_HUNDREDTHS;
        break;
    case ControlKind::POPUP:
        def.param_type = PF_Param_POPUP;
        def.u.pd.num_choices = row.choiceCount;
        def.u.pd.dephault = A_short(row.dephault);
        def.u.pd.value = PF_ParamValue(row.dephault);
        // The record points at the row's own text instead of copying it, so that text must outlive
        // the record.
        def.u.pd.u.namesptr = row.choices;
        break;
    case ControlKind::COLOR:
        def.param_type = PF_Param_COLOR;
        def.u.cd.value = def.u.cd.dephault = PF_Pixel{255, row.red, row.green, row.blue};
        break;
    }
    return def;
}

}  // namespace

std::string qualityName(int32_t quality) {
    const std::string_view names = control_rows::QUALITIES;
    std::size_t start = 0;
    // With "A|BC", q 1 spans 0 to 1, then q 2 starts at 2 and ends at 4, the clamp standing in for
    // the missing last bar. Start then becomes 5, past the size, and the loop ends. Zero or a
    // negative quality matches no q and falls through to the number.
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

PF_ParamDef declaredParam(int32_t position) {
    if (position < 1 || position > CONTROL_COUNT) throw std::out_of_range("no control at that position");
    return paramDef(controlAt(position));
}

PF_Err paramsSetup(const PF_InData& in_data, PF_OutData& out_data) {
    if (!in_data.inter.add_param) return PF_Err_BAD_CALLBACK_PARAM;
    for (const Control& row : CONTROLS) {
        PF_ParamDef def = paramDef(row);
        // Index -1 appends, so table order alone decides each control's position.
        if (const PF_Err err = in_data.inter.add_param(in_data.effect_ref, -1, &def)) return err;
    }
    out_data.num_params = PARAM_COUNT;
    return PF_Err_NONE;
}

}  // namespace zarnet
