#pragma once
// The effect applied to a layer the size of the composition, on the host
// stand-in: loading the module, its controls, the layers and the values,
// and one rendered frame at a time.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/output/frame_image.h"
#include "render/params/param_settings.h"
#include "render/params/declared_controls.h"
#include "render/cli/render_settings.h"
#include "render/scene/scene.h"
#include "standin/host.h"

namespace zarnet {

// Inside a frame: its simulation steps done of those it needs, as the
// effect shows them through the host's progress callback.
using StepListener = std::function<void(int64_t frame, int64_t done, int64_t total)>;

// A frame's note for the user (the effect rendered it below the quality
// asked), as the effect put it in the host's message.
using FrameWarning = std::function<void(int64_t frame, const std::string& text)>;

struct EffectSession {
    StepListener onSteps;                           // set while frames render; outlives the host
    FrameWarning onWarning;                         // set while frames render
    std::function<void(const std::string&)> onNotice;  // set while frames render: a line not of one frame
    std::unique_ptr<standin::Host> host;            // declared before the instance: outlives it
    std::optional<standin::EffectInstance> instance;
    ParamTable table;                               // from the controls the effect declared
};

// Loads the module, runs global and params set-up and applies the effect
// once. Throws RenderError when the module cannot be loaded or set up. While
// `cancel` reads true, the host's abort and progress callbacks answer that
// the user cancelled, so a frame stops within a simulation step. The
// host offers the effect the `offered` suites beside its own.
std::unique_ptr<EffectSession> openEffect(const std::filesystem::path& plugin, HostKind host, FrameRate fps,
                                          const std::atomic<bool>* cancel = nullptr,
                                          const std::vector<standin::OfferedSuite>& offered = {});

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

// Frame k at time k / fps, for each k of the list, from `threads` threads at
// once as a host does. Each rendered frame goes to `done` with its index in
// the list, on the thread that rendered it, so calls may overlap and come in
// any order. `done` calls `frame()` for the image, which throws RenderError
// when the effect reported an error (with the effect's message: its first
// line in the error, the rest as details) and Interrupted when the user
// cancelled the frame; a message the effect left with a frame it rendered
// goes to session.onWarning. When `done` throws, no further frame starts, and the first
// exception is rethrown once every thread has stopped.
using FrameDone = std::function<void(std::size_t index, const std::function<FrameImage()>& frame)>;
void renderEffectFrames(EffectSession& session, const FrameList& frames, int32_t depth, Ratio downsample, int threads,
                  const FrameDone& done);

// The frames being rendered stop within a simulation step, as on the
// user's cancel, and so does every frame after them: for when what they
// would go to has failed. `done` then gets a frame that throws RenderError.
void cancelFrames(EffectSession& session);

// The strict host's findings so far (misuse of the host by the effect).
std::vector<std::string> hostFindings(const EffectSession& session);

}  // namespace zarnet
