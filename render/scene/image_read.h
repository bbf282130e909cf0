#pragma once
// Reads a layer image (--source, --collider, scene layers) from a PNG file.

#include <filesystem>
#include <string_view>

#include "render/output/frame_image.h"

namespace zarnet {

// Largest image accepted as a layer, in pixels.
inline constexpr int64_t MAX_LAYER_PIXELS = int64_t{8192} * 8192;

// Any PNG (grey, palette, 16-bit, with or without alpha) as 8-bit straight
// RGBA in sRGB: a file that states no gamma (no gAMA or sRGB chunk) is taken
// as sRGB at any depth. Throws RenderError naming the file and `what`
// ("source image").
StraightImage readImageFile(const std::filesystem::path& path, std::string_view what);

}  // namespace zarnet
