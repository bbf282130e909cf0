/*
 * Copies the frame's control values into SimSettings, driven by a table built at compile time. A
 * row pairs a control's position with a conversion and pointers to the fields it fills;
 * readParamSnapshot walks the rows and has readParamAt run applySnapshotRow while the record is
 * checked out. A failure midway leaves the values of earlier rows in place.
 */
#include "pipeline/param_snapshot.h"

#include "pipeline/param_checkout.h"
#include "pipeline/param_positions.h"

namespace zarnet {
namespace {

// Applies the same test that counted SNAPSHOT_ROWS. More matches than the array holds would not
// compile, since TABLE is constexpr and the write would leave the array.
constexpr std::array<SnapshotRow, SNAPSHOT_ROWS> snapshotRows() {
    std::array<SnapshotRow, SNAPSHOT_ROWS> rows{};
    std::size_t k = 0;
    for (int32_t position = 1; position <= CONTROL_COUNT; ++position) {
        const Control& c = controlAt(position);
        if (c.conversion == Conversion::NONE) continue;
        rows[k++] = {position, c.conversion, c.divisor, c.a, c.b, c.c, c.integer, c.flag};
    }
    return rows;
}

constexpr std::array<SnapshotRow, SNAPSHOT_ROWS> TABLE = snapshotRows();

}  // namespace

const std::array<SnapshotRow, SNAPSHOT_ROWS>& snapshotTable() { return TABLE; }

// The conversion decides which union member is read and which row pointers are followed, so those
// pointers must be set; the others may be null.
void applySnapshotRow(const SnapshotRow& row, const PF_ParamDef& def, SimSettings& settings) {
    switch (row.conversion) {
    case Conversion::NONE:
        break;
    case Conversion::POINT:
        settings.*row.a = fixedToFloat(def.u.td.x_value);
        settings.*row.b = fixedToFloat(def.u.td.y_value);
        break;
    case Conversion::SLIDER:
        // Sliders arrive as doubles and become float before any scaling (a divisor of 1 keeps it exact).
        settings.*row.a = float(def.u.fs_d.value) / row.divisor;
        break;
    case Conversion::LAUNCH_SPEED: {
        // The raw value picks the branch, not the scaled one. With a divisor of 100, 50 gives 0.5
        // and 200 gives 2 squared, 4; at 100 both curves meet at 1.
        const float value = float(def.u.fs_d.value);
        const float scaled = value / row.divisor;
        settings.*row.a = value <= 100.0f ? scaled : scaled * scaled;
        break;
    }
    case Conversion::ANGLE:
        settings.*row.a = fixedToFloat(def.u.ad.value);
        break;
    case Conversion::CHECKBOX:
        settings.*row.flag = def.u.bd.value != 0 ? 1u : 0u;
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
