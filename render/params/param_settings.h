#pragma once
// Parameter values from the scene and from --set, checked against the
// effect's controls: each names exactly one control, and every value is
// valid for it. --set replaces whatever the scene gave that control.

#include <string>
#include <utility>
#include <vector>

#include "render/params/declared_controls.h"
#include "render/params/value_text.h"
#include "render/scene/scene.h"
#include "standin/param_value.h"

namespace zarnet {

struct ParamSetting {
    const ParamInfo* info = nullptr;
    bool animated = false;                                     // keyframes, else one constant
    std::vector<std::pair<double, standin::ParamValue>> keys;  // (frame, value), frame order
};

// Throws RenderError for an unknown or ambiguous name, a value the control
// cannot take, a control given twice in the scene, or a --set without '='.
// Points in percent refer to `composition`.
std::vector<ParamSetting> resolveParams(const ParamTable& table, const std::vector<ParamEntry>& sceneParams,
                                        const std::vector<std::string>& sets, CompositionSize composition = {});

}  // namespace zarnet
