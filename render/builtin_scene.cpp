/*
 * Fills in a fixed scene: 60 frames, two seconds at 30 fps.
 */
#include "render/builtin_scene.h"

namespace zarnet {

Scene builtinScene() {
    Scene scene;
    scene.width = 1920;
    scene.height = 1080;
    scene.fps = 30;
    scene.frames = FrameRange{0, 59};
    return scene;
}

}  // namespace zarnet
