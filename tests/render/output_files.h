#pragma once
// Reads back what the program wrote, independently of its writers.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "render/output/frame_image.h"

namespace zarnet::test {

std::vector<uint8_t> fileBytes(const std::filesystem::path& path);

// PNG samples as stored: RGBA, straight, 8- or 16-bit.
struct PngPixels {
    int32_t width = 0;
    int32_t height = 0;
    int bitDepth = 0;
    int colorType = -1;
    std::vector<uint16_t> rgba;
};
PngPixels readPng(const std::filesystem::path& path);

// EXR channels R, G, B, A as floats, with the channel list's types.
struct ExrPixels {
    int32_t width = 0;
    int32_t height = 0;
    bool allFloat = false;  // every one of the four channels is 32-bit float
    std::vector<float> rgba;
};
ExrPixels readExr(const std::filesystem::path& path);

// A raw file as a frame of the given size and depth.
FrameImage rawFrame(const std::filesystem::path& path, int32_t width, int32_t height, int32_t depth);

// Summed alpha and its horizontal centroid, to tell where the smoke is.
struct AlphaStats {
    double sum = 0;
    double centroidX = 0;
    int32_t coveredPixels = 0;  // alpha above 1/255
};
AlphaStats alphaStats(const FrameImage& frame);

}  // namespace zarnet::test
