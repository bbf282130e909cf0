#pragma once
// Which frames of a render the solver simulates again from frame 0. The
// solver goes on from a kept state only while everything that decides the
// state is unchanged: under "Shape Whole History" a keyed control that the
// simulation reads gives each frame where its value moves a history of its
// own, so that frame costs all its steps again. That is easy to miss (a
// keyed slider can make a render a hundred times slower), so the program
// says it once before the first frame and counts it in the time left.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/cli/render_settings.h"
#include "render/params/param_settings.h"

namespace zarnet {

// Who reads a control, by its ID: the effect's own division of its controls.
enum class ControlUse {
    none,   // groups and layers (a layer's maps restart the solver on their own)
    path,   // the source points: sampled at every frame up to the one rendered
    step,   // the simulation, each step: keyed, it restarts under Shape Whole History
    grid,   // the simulation's grid and rate (Speed, Quality): one value for the run, in either mode
    look,   // the shading only
    plan,   // Animated Controls
};
ControlUse controlUse(int32_t id);

struct SimulationRestarts {
    // The keyed step controls that restart it, "Physics/Wind X (ID 22)": the
    // ones that "Act From Their Time On" would spare.
    std::vector<std::string> controls;
    // The layers whose keyed placement restarts it, "the collider layer": their
    // maps are built where the frame puts them, in either mode.
    std::vector<std::string> layers;
    std::vector<bool> frames;  // for each frame of the list: simulated again from frame 0 (grid controls too)
};

// A layer of the scene by the name a message gives it.
struct NamedLayer {
    std::string name;  // "the source layer"
    const LayerSpec* spec = nullptr;
};

// Empty `controls` and `layers`, and all-false frames, when nothing restarts it.
SimulationRestarts findRestarts(const std::vector<ParamSetting>& settings, const FrameList& frames,
                                const std::vector<NamedLayer>& layers = {});

// The lines said before the first frame: one when a step control restarts
// some frame, one when a moving layer does.
std::vector<std::string> restartWarnings(const SimulationRestarts& restarts, const FrameList& frames);

}  // namespace zarnet
