#pragma once
// A scene whose source points never enter the composition renders empty
// frames without an error; this finds that case before rendering, so it
// can be said once.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/params/param_settings.h"
#include "render/params/declared_controls.h"
#include "render/cli/render_settings.h"

namespace zarnet {

// A warning when, at every frame rendered, the first source point and the
// second (where it is on) lie outside the width x height composition.
// Nothing when a source layer emits instead.
std::optional<std::string> emitterOutsideWarning(const ParamTable& table, const std::vector<ParamSetting>& settings,
                                                 const FrameList& frames, int32_t width, int32_t height,
                                                 bool hasSourceLayer);

}  // namespace zarnet
