#pragma once
// Renders the frames of a prepared effect session into files: one file per
// frame, written atomically, progress on stderr, and the contact sheet.

#include <filesystem>
#include <string>

#include "render/effect_session.h"
#include "render/render_settings.h"

namespace zarnet {

struct RenderJob {
    RenderSettings settings;
    OutputFormat format = OutputFormat::png;
    std::filesystem::path outDir = "out";
    bool contactSheet = false;
    bool quiet = false;
    int32_t threads = 1;  // frames rendered at once
};

// "frame_0007.png"
std::string frameFileName(int64_t frame, OutputFormat format);

// Throws RenderError when a frame fails or a file cannot be written; the
// output folder must exist.
void renderFrames(EffectSession& session, const RenderJob& job);

}  // namespace zarnet
