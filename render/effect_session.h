#pragma once
// The effect applied to a layer the size of the composition, on the host
// stand-in: loading the module, its controls, the layers and the values,
// and one rendered frame at a time.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "render/frame_image.h"
#include "render/param_settings.h"
#include "render/param_table.h"
#include "render/render_settings.h"
#include "render/scene.h"
#include "standin/host.h"

namespace zarnet {

struct EffectSession {
    std::unique_ptr<standin::Host> host;            // declared first: outlives the instance
    std::optional<standin::EffectInstance> instance;
    ParamTable table;                               // from the controls the effect declared
};

// Loads the module, runs global and params set-up and applies the effect
// once. Throws RenderError when the module cannot be loaded or set up.
std::unique_ptr<EffectSession> openEffect(const std::filesystem::path& plugin, HostKind host, int32_t fps);

// Throws RenderError when frames of this size would not fit in this
// machine's memory (the host's layers and worlds, the copies made for
// writing, and the solver's own buffers), before any of it is allocated.
void checkCompositionFits(int32_t width, int32_t height, int32_t depth);

// The layer the effect sits on: transparent, the composition's size, centred.
// Layer placement and frame sizes follow it.
void setComposition(EffectSession& session, int32_t width, int32_t height);
// An image as a source (or collider) layer, chosen in that layer control.
void setSourceLayer(EffectSession& session, const StraightImage& image, const LayerSpec& spec);
void setColliderLayer(EffectSession& session, const StraightImage& image, const LayerSpec& spec);
void applyParams(EffectSession& session, const std::vector<ParamSetting>& settings);

// Frame k at time k / fps. Throws RenderError when the effect reports an error.
FrameImage renderFrame(EffectSession& session, int64_t frame, int32_t depth, Ratio downsample);

// The frames from `threads` render threads at once, as a host renders them.
// Each frame goes to `done` with its index in `frames` as soon as it is
// rendered, on the thread that rendered it: calls may overlap and come in any
// order. The first failure (a RenderError for an effect error) stops the
// others from starting a frame and is rethrown.
using FrameDone = std::function<void(std::size_t index, FrameImage&& image)>;
void renderFrames(EffectSession& session, const std::vector<int64_t>& frames, int32_t depth, Ratio downsample,
                  int32_t threads, const FrameDone& done);

// The strict host's findings so far (misuse of the host by the effect).
std::vector<std::string> hostFindings(const EffectSession& session);

}  // namespace zarnet
