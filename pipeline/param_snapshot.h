#pragma once
// The parameter snapshot of one frame: 53 controls read at the frame's time,
// converted and stored into the settings block.

#include <array>
#include <cstdint>

#include "gpu/sim_settings.h"
#include "sdk/AE_Effect.h"

namespace zarnet {

enum class Conversion {
    POINT,         // fixed x, y to layer pixels
    SLIDER,        // float value / divisor
    LAUNCH_SPEED,  // v / 100 up to 100, (v / 100)^2 above
    ANGLE,         // fixed to degrees
    CHECKBOX,      // 1 when non-zero
    POPUP,         // 1-based choice, unchanged
    COLOR,         // red, green, blue bytes / 255
};

struct SnapshotRow {
    int32_t position;
    Conversion conversion;
    float divisor = 1.0f;
    float SimSettings::*a = nullptr;  // first (or only) float field
    float SimSettings::*b = nullptr;
    float SimSettings::*c = nullptr;
    int32_t SimSettings::*integer = nullptr;
    bool SimSettings::*flag = nullptr;
};

inline constexpr int32_t SNAPSHOT_ROWS = 53;
const std::array<SnapshotRow, SNAPSHOT_ROWS>& snapshotTable();

// Stores one checked-out value into its settings field(s).
void applySnapshotRow(const SnapshotRow& row, const PF_ParamDef& def, SimSettings& settings);

// Reads the rows in order at the current time. The first failed checkout
// ends it: that row and the later ones stay zero and its error is returned.
PF_Err readParamSnapshot(const PF_InData& in_data, SimSettings& settings);

}  // namespace zarnet
