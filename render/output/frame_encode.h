#pragma once
// Output file contents for one frame, built in memory so the file itself
// can be written atomically.

#include <cstdint>
#include <vector>

#include "render/output/frame_image.h"
#include "render/cli/render_settings.h"

namespace zarnet {

// Straight (un-premultiplied) RGBA: 8-bit from 8-bit frames, 16-bit
// otherwise. Float values beyond 0..1 are clipped.
std::vector<uint8_t> encodePng(const FrameImage& frame, PngCompression compression = PngCompression::standard);
// RGBA, premultiplied, as EXR expects, tagged with BT.709 primaries and a D65
// white, and a comment saying which values it holds (ExrValues).
std::vector<uint8_t> encodeExr(const FrameImage& frame, ExrValues values = ExrValues::display);
// Exactly the world's pixels: rows of width x bytes-per-pixel, alpha, red,
// green, blue in the world's channel type, little-endian, no padding.
std::vector<uint8_t> encodeRaw(const FrameImage& frame);

std::vector<uint8_t> encodeFrame(const FrameImage& frame, OutputFormat format,
                                 PngCompression png = PngCompression::standard, ExrValues exr = ExrValues::display);

}  // namespace zarnet
