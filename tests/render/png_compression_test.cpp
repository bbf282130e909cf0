// --png-compression: the same pixels in every choice, the default's files
// unchanged (byte for byte against files kept in the source tree), and each
// choice's zlib level and row filters as the PNG format itself records them
// (read with zlib, not with our writer).

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/output/frame_encode.h"
#include "tests/render/output_files.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

// The compressed stream of a PNG file: its IDAT chunks' data joined.
std::vector<uint8_t> idatStream(const std::vector<uint8_t>& file) {
    std::vector<uint8_t> stream;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 |
                                uint32_t(file[at + 2]) << 8 | uint32_t(file[at + 3]);
        const std::string type(file.begin() + long(at) + 4, file.begin() + long(at) + 8);
        if (type == "IDAT") stream.insert(stream.end(), file.begin() + long(at) + 8, file.begin() + long(at) + 8 + length);
        at += 12 + length;
    }
    return stream;
}

// The filter type byte that starts each row of the inflated image data.
std::vector<int> rowFilters(const std::vector<uint8_t>& stream, std::size_t rowBytes, int rows) {
    std::vector<uint8_t> raw((rowBytes + 1) * std::size_t(rows));
    uLongf size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &size, stream.data(), stream.size()), Z_OK);
    EXPECT_EQ(size, raw.size());
    std::vector<int> filters;
    for (int y = 0; y < rows; ++y) filters.push_back(raw[std::size_t(y) * (rowBytes + 1)]);
    return filters;
}

struct Choice {
    const char* name;          // the option's value; empty: no option
    int zlibLevelField;        // FLEVEL of the zlib header: 0 fastest, 2 default, 3 best
};

TEST(PngCompression, EachChoiceKeepsThePixelsAndWritesItsLevelAndFilters) {
    const auto dir = freshFolder("png_compression");
    constexpr int W = 96, H = 54;
    const std::vector<Choice> choices = {{"", 2}, {"default", 2}, {"fast", 0}, {"small", 3}};
    std::vector<std::vector<uint8_t>> files;
    for (const Choice& c : choices) {
        const std::string out = std::string("out_") + (c.name[0] ? c.name : "none");
        std::vector<std::string> args = {"--width", std::to_string(W), "--height", std::to_string(H), "--frames",
                                         "40",      "--quiet",           "--out",    out};
        if (c.name[0]) args.insert(args.end(), {"--png-compression", c.name});
        const ProgramResult r = runRender(args, dir);
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        files.push_back(fileBytes(dir / out / "frame_0040.png"));
        const std::vector<uint8_t> stream = idatStream(files.back());
        ASSERT_GE(stream.size(), 2u);
        EXPECT_EQ(stream[1] >> 6, c.zlibLevelField) << c.name;
        const std::vector<int> filters = rowFilters(stream, W * 4, H);
        if (std::string(c.name) == "fast") {
            EXPECT_EQ(filters, std::vector<int>(H, 1)) << "every row Sub";
        }
        EXPECT_EQ(readPng(dir / out / "frame_0040.png").rgba, readPng(dir / "out_none" / "frame_0040.png").rgba)
            << c.name;
    }
    EXPECT_EQ(files[1], files[0]) << "\"default\" is the files written without the option";
    EXPECT_GT(files[2].size(), files[0].size()) << "fast trades size";
    EXPECT_LE(files[3].size(), files[0].size()) << "small is no larger";
    // The frame holds smoke, so the pixels compared above say something.
    const std::vector<uint16_t> rgba = readPng(dir / "out_none" / "frame_0040.png").rgba;
    int covered = 0;
    for (std::size_t i = 3; i < rgba.size(); i += 4) covered += rgba[i] > 1;
    EXPECT_GT(covered, W * H / 20);
}

// A small frame of every channel value kind: premultiplied, alpha running
// through its whole range, colour in steps across and down.
FrameImage fixedFrame(int32_t depth) {
    constexpr int32_t W = 13, H = 7;
    FrameImage f{W, H, depth, {}};
    f.bytes.resize(std::size_t(W) * H * 4 * std::size_t(depth / 8));
    uint8_t* at = f.bytes.data();
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const int a = (x * 40 + y * 23) & 255;
            const int argb[4] = {a, a * x / (W - 1), a * y / (H - 1), a * ((x + y) % 5) / 4};
            for (const int c : argb) {
                if (depth == 8) {
                    *at++ = uint8_t(c);
                } else if (depth == 16) {
                    const auto v = uint16_t((c * 32768 + 127) / 255);  // full scale 32768
                    std::memcpy(at, &v, 2);
                    at += 2;
                } else {
                    const float v = float(c) / 255.0f;
                    std::memcpy(at, &v, 4);
                    at += 4;
                }
            }
        }
    return f;
}

// The default's bytes against files the PNG writer wrote before it had any
// compression choice (with this system's libpng and zlib), so a change to
// the default's level, filters, chunks or rows shows here; the other choices
// differ from them. libpng reads each file back as the frame's shape.
TEST(PngCompression, TheDefaultWritesTheBytesItAlwaysWrote) {
    const std::filesystem::path kept = std::filesystem::path(ZARNET_SOURCE_DIR) / "tests" / "render" / "png_default";
    for (const int32_t depth : {8, 16, 32}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        const std::filesystem::path file = kept / (std::to_string(depth) + ".png");
        const std::vector<uint8_t> expected = fileBytes(file);
        ASSERT_FALSE(expected.empty()) << file;
        const FrameImage frame = fixedFrame(depth);
        EXPECT_EQ(encodePng(frame), expected);
        EXPECT_EQ(encodeFrame(frame, OutputFormat::png), expected);
        EXPECT_EQ(encodePng(frame, PngCompression::standard), expected);
        EXPECT_NE(encodePng(frame, PngCompression::fast), expected);
        EXPECT_NE(encodePng(frame, PngCompression::small), expected);
        const PngPixels read = readPng(file);
        EXPECT_EQ(read.width, frame.width);
        EXPECT_EQ(read.height, frame.height);
        EXPECT_EQ(read.bitDepth, depth == 8 ? 8 : 16);
        ASSERT_EQ(read.rgba.size(), std::size_t(frame.width) * frame.height * 4);
        if (depth == 8) {
            for (std::size_t p = 0; p < read.rgba.size() / 4; ++p) EXPECT_EQ(read.rgba[p * 4 + 3], frame.bytes[p * 4]);
        }
    }
}

}  // namespace
}  // namespace zarnet::test
