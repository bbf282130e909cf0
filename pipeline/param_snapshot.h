#pragma once
// The parameter snapshot of one frame: every control that fills a settings
// field, read at the frame's time in position order, converted and stored
// into the settings block.

#include <array>
#include <cstdint>

#include "gpu/controls.h"
#include "gpu/sim_settings.h"
#include "sdk/AE_Effect.h"

namespace zarnet {

// A control that fills settings fields, with its position (gpu/controls.h).
struct SnapshotRow {
    int32_t position;
    Conversion conversion;
    float divisor = 1.0f;
    float SimSettings::*a = nullptr;  // first (or only) float field
    float SimSettings::*b = nullptr;
    float SimSettings::*c = nullptr;
    int32_t SimSettings::*integer = nullptr;
    uint32_t SimSettings::*flag = nullptr;
};

constexpr int32_t countSnapshotRows() {
    int32_t n = 0;
    for (const Control& c : CONTROLS) n += c.conversion != Conversion::NONE ? 1 : 0;
    return n;
}
inline constexpr int32_t SNAPSHOT_ROWS = countSnapshotRows();
const std::array<SnapshotRow, SNAPSHOT_ROWS>& snapshotTable();

// Stores one checked-out value into its settings field(s).
void applySnapshotRow(const SnapshotRow& row, const PF_ParamDef& def, SimSettings& settings);

// Reads the rows in order at the current time. The first failed checkout
// ends it: that row and the later ones stay zero and its error is returned.
PF_Err readParamSnapshot(const PF_InData& in_data, SimSettings& settings);

}  // namespace zarnet
