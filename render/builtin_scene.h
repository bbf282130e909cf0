#pragma once
// The scene rendered when no scene file is given: the effect with every
// control at its default, frames 0-59 of a 1920 x 1080 composition at 30 fps.

#include "render/scene.h"

namespace zarnet {

Scene builtinScene();

}  // namespace zarnet
