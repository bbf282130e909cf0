#pragma once
// The scene rendered when no scene file is given: one source sweeping across
// a 1920 x 1080 composition, frames 0-59 at 30 fps, every other control at
// its default.

#include "render/scene/scene.h"

namespace zarnet {

Scene builtinScene();

}  // namespace zarnet
