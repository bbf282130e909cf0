#pragma once
// Renders the frames of a prepared effect session into files: one file per
// frame and format, the movies, all written atomically, progress on stderr,
// and the contact sheet.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "render/effect_session.h"
#include "render/render_settings.h"

namespace zarnet {

struct RenderJob {
    RenderSettings settings;
    std::vector<OutputFormat> formats{OutputFormat::png};
    std::filesystem::path outDir = "out";  // --out: a folder, or a movie's file (see output_plan.h)
    bool contactSheet = false;
    bool quiet = false;
    std::array<uint8_t, 3> background{0, 0, 0};  // behind the smoke in mp4 and gif
};

// "frame_0007.png"
std::string frameFileName(int64_t frame, OutputFormat format);

// Throws RenderError when a frame fails or a file cannot be written; the
// output folder must exist. Movies take the frames in the order rendered.
void renderFrames(EffectSession& session, const RenderJob& job);

}  // namespace zarnet
