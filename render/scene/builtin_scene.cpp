#include "render/scene/builtin_scene.h"

namespace zarnet {

namespace {

ParamEntry constant(std::string key, std::string value) {
    ParamEntry entry;
    entry.where = "built-in scene: \"" + key + "\"";
    entry.key = std::move(key);
    entry.keys = {KeyText{0, std::move(value)}};
    return entry;
}

}  // namespace

Scene builtinScene() {
    Scene scene;
    scene.width = 1920;
    scene.height = 1080;
    scene.fps = FrameRate{30, 1};
    scene.frames = frameRange(0, 59);

    // A moving source draws a trail: a still one at the defaults only grows a
    // small puff in two seconds. The keys are in percent of the composition
    // (at 1920 x 1080: 360,820 then 960,520 then 1560,760), so any size shows
    // the same sweep.
    ParamEntry path;
    path.key = "Source Point";
    path.where = "built-in scene: \"Source Point\"";
    path.animated = true;
    path.keys = {KeyText{0, "18.75%,75.925926%"}, KeyText{30, "50%,48.148148%"},
                 KeyText{59, "81.25%,70.370370%"}};
    scene.params.push_back(std::move(path));
    scene.params.push_back(constant("Emit Radius", "45"));
    scene.params.push_back(constant("Force", "90"));
    scene.params.push_back(constant("Intensity", "160"));
    scene.params.push_back(constant("Wiggle", "20"));
    return scene;
}

}  // namespace zarnet
