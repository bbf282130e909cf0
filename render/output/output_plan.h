#pragma once
// Where a render's files go. --out names a folder, which then holds the
// frame files, the contact sheet and zarnet.mov (.mp4, .gif); or, ending in
// a movie format's extension, that movie's file itself: the frames and the
// contact sheet then go to its folder, other movies beside it under its stem.

#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "render/cli/render_settings.h"

namespace zarnet {

struct OutputPlan {
    std::filesystem::path folder;                 // frames and contact sheet
    std::vector<OutputFormat> frameFormats;       // png, exr, raw: one file per frame each
    std::vector<std::pair<OutputFormat, std::filesystem::path>> movies;
};

// Throws RenderError when --out names a movie file of a format not asked for.
OutputPlan planOutputs(const std::filesystem::path& out, const std::vector<OutputFormat>& formats);


}  // namespace zarnet
