#pragma once
// Reads back the PNG frame files this program writes, as the world pixels
// they were made from, so that movies can be encoded from frames rendered
// elsewhere (one machine per chunk) with the same bytes as a movie encoded
// while rendering.
//
// A PNG frame holds straight colour rounded to its scale (straight_pixels.h).
// Where colour does not exceed alpha, multiplying back by alpha and rounding
// gives the world's value exactly: 8-bit PNGs give 8-bit worlds, 16-bit PNGs
// 16-bit worlds (full scale 32768). A colour over its alpha was clipped in
// the PNG and comes back as alpha. 32-bit worlds' PNGs are 16-bit, so they
// come back as 16-bit worlds.

#include <filesystem>

#include "render/output/frame_image.h"

namespace zarnet {

// Throws RenderError naming the file when it cannot be read or is not an
// 8- or 16-bit RGBA PNG.
FrameImage readFramePng(const std::filesystem::path& path);

// A straight 8-bit channel (alpha 0..255) back to the premultiplied one.
uint8_t premultiplied8(uint8_t straight, uint8_t alpha);
// A straight 16-bit PNG sample back to the 16-bit world's scale (0..32768),
// and a colour sample with the world's alpha back to premultiplied.
uint16_t worldAlpha16(uint16_t pngAlpha);
uint16_t premultiplied16(uint16_t straight, uint16_t worldAlpha);

}  // namespace zarnet
