/*
 * Builds render settings from the control declarations alone: each snapshot row is applied to its
 * control's declared record as though the host had supplied it. What the rows do not settle, the
 * full-resolution choice and the normalised source points, follows after the loop.
 */
#include "host/default_settings.h"

#include "host/param_table.h"
#include "pipeline/emitter_path.h"
#include "pipeline/frame_render.h"
#include "pipeline/param_checkout.h"
#include "pipeline/param_snapshot.h"

namespace zarnet {

namespace {

PF_Fixed toFixed(float v) { return PF_Fixed(v * 65536.0f); }

}  // namespace

SimSettings defaultSimSettings(int32_t layerWidth, int32_t layerHeight) {
    SimSettings s;
    s.layerWidth = layerWidth;
    s.layerHeight = layerHeight;
    for (const SnapshotRow& row : snapshotTable()) {
        // A copy, so writing pixel positions into it leaves the declaration untouched.
        PF_ParamDef def = declaredParam(row.position);
        if (row.conversion == Conversion::POINT) {
            // Declared in percent of the layer; the host hands points over in layer pixels.
            def.u.td.x_value = toFixed(fixedToFloat(def.u.td.x_dephault) / 100.0f * float(layerWidth));
            // A declared 50 on a 540 high layer becomes 270 pixels, again in 16.16 fixed point.
            def.u.td.y_value = toFixed(fixedToFloat(def.u.td.y_dephault) / 100.0f * float(layerHeight));
        }
        applySnapshotRow(row, def, s);
    }
    const ResolutionChoice full = resolutionChoice(1.0f);
    s.ssaaCount = full.ssaaCount;
    s.renderBicubic = full.renderBicubic;
    // Only after the loop: until then the rows have left these in layer pixels.
    s.srcX = gridNormalise(s.srcX, float(layerWidth));
    s.srcY = gridNormalise(s.srcY, float(layerHeight));
    s.srcX2 = gridNormalise(s.srcX2, float(layerWidth));
    s.srcY2 = gridNormalise(s.srcY2, float(layerHeight));
    return s;
}

}  // namespace zarnet
