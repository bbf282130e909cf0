#pragma once
// Decodes a movie the program wrote with FFmpeg's own decoders, apart from
// the program's writer.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zarnet::test {

// Colour tags as FFmpeg's enumerations number them (1: BT.709, 2: unspecified;
// range 1: limited, 2: full, 0: unspecified).
struct ColourTags {
    int primaries = -1;
    int transfer = -1;
    int matrix = -1;
    int range = -1;
    bool operator==(const ColourTags&) const = default;
};

struct DecodedMovie {
    std::string container;           // the demuxer's name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    std::string codec;               // "prores", "h264", "gif"
    std::string codecTag;            // the container's four characters, e.g. "ap4h" for ProRes 4444
    std::string pixelFormat;         // as decoded, e.g. "yuva444p10le"
    int bitsPerChannel = 0;          // of the decoded pixel format's first component
    bool hasAlpha = false;           // the decoded pixel format carries alpha
    int32_t width = 0;
    int32_t height = 0;
    int rateNum = 0;                 // the stream's average frame rate
    int rateDen = 1;
    ColourTags streamColour;         // the container's (for ProRes in a .mov, its colr atom)
    ColourTags frameColour;          // the first decoded frame's (ProRes: its frame header)
    std::vector<double> seconds;     // each frame's presentation time
    // Each frame as 16-bit RGBA, straight as stored, converted with the
    // matrix its tags name (the scaler's default where they name none), as
    // FFmpeg's own tools convert it.
    std::vector<std::vector<uint16_t>> rgba;
};

// Throws std::runtime_error when the file cannot be decoded.
DecodedMovie decodeMovie(const std::filesystem::path& path);

// A GIF's frame delays in hundredths of a second, read from its bytes (each
// image's Graphic Control Extension), and its number of images. Throws
// std::runtime_error on a block it does not know.
struct GifFrames {
    std::vector<int> delays;
    int images = 0;
};
GifFrames readGifFrames(const std::filesystem::path& path);

}  // namespace zarnet::test
