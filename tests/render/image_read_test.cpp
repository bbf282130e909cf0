// Layer images: every PNG colour type and depth reads as 8-bit straight RGBA
// in sRGB, a 16-bit file the same as its 8-bit twin unless the file states
// its gamma; and a file whose chunk claims more than it holds is refused
// with the chunk named. The files are written here with libpng itself.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <cstdio>

#include "render/cli/render_error.h"
#include "render/scene/image_read.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

// Samples as the file holds them, row after row, channels interleaved (as
// many as the colour type has; arrays, not vectors, so a table of cases
// stays a plain aggregate).
struct PngFile {
    int colourType;
    int bits;
    std::array<uint16_t, 16> samples;
    double gamma = 0;  // written as gAMA unless 0; none by default, as FFmpeg writes files
};

constexpr png_uint_32 EDGE = 2;  // 2 x 2 pixels

int channels(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        default: return 4;
    }
}

// Not inlined: the compiler takes every variable around a setjmp for clobbered.
[[gnu::noinline]] void writePng(const std::filesystem::path& path, const PngFile& file) {
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
    png_init_io(png, out);
    png_set_IHDR(png, info, EDGE, EDGE, file.bits, file.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (file.gamma > 0) png_set_gAMA(png, info, file.gamma);
    png_write_info(png, info);
    const std::size_t perRow = EDGE * static_cast<std::size_t>(channels(file.colourType));
    std::vector<png_byte> row(perRow * (file.bits / 8));
    for (png_uint_32 y = 0; y < EDGE; ++y) {
        for (std::size_t i = 0; i < perRow; ++i) {
            const uint16_t v = file.samples[y * perRow + i];
            if (file.bits == 16) {
                row[2 * i] = png_byte(v >> 8);  // PNG stores big-endian
                row[2 * i + 1] = png_byte(v & 0xff);
            } else {
                row[i] = png_byte(v);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

// The 16-bit file of the same colours: each 8-bit sample v is v * 257.
PngFile sixteenBitTwin(PngFile eight) {
    eight.bits = 16;
    for (uint16_t& v : eight.samples) v = uint16_t(v * 257);
    return eight;
}

struct TwinCase {
    const char* name;
    PngFile eight;
    std::array<uint8_t, 16> rgba;  // what either file reads as
};

TEST(LayerImage, SixteenBitFilesReadAsTheirEightBitTwins) {
    const TwinCase twins[] = {
        {"rgb", {PNG_COLOR_TYPE_RGB, 8, {223, 168, 129, 0, 0, 0, 255, 255, 255, 1, 128, 254}},
         {223, 168, 129, 255, 0, 0, 0, 255, 255, 255, 255, 255, 1, 128, 254, 255}},
        {"rgba", {PNG_COLOR_TYPE_RGB_ALPHA, 8, {223, 168, 129, 255, 10, 20, 30, 0, 200, 100, 50, 128, 7, 8, 9, 1}},
         {223, 168, 129, 255, 10, 20, 30, 0, 200, 100, 50, 128, 7, 8, 9, 1}},
        {"grey", {PNG_COLOR_TYPE_GRAY, 8, {0, 64, 128, 255}},
         {0, 0, 0, 255, 64, 64, 64, 255, 128, 128, 128, 255, 255, 255, 255, 255}},
        {"grey_alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, {188, 255, 188, 0, 50, 128, 255, 1}},
         {188, 188, 188, 255, 188, 188, 188, 0, 50, 50, 50, 128, 255, 255, 255, 1}},
    };
    const auto dir = freshFolder("twins");
    for (const TwinCase& c : twins) {
        SCOPED_TRACE(c.name);
        const auto eight = dir / (std::string(c.name) + "_8.png");
        const auto sixteen = dir / (std::string(c.name) + "_16.png");
        writePng(eight, c.eight);
        writePng(sixteen, sixteenBitTwin(c.eight));
        const StraightImage fromEight = readImageFile(eight, "source image");
        const StraightImage fromSixteen = readImageFile(sixteen, "source image");
        EXPECT_EQ(fromEight.width, 2);
        EXPECT_EQ(fromEight.height, 2);
        const std::vector<uint8_t> expected(c.rgba.begin(), c.rgba.end());
        EXPECT_EQ(fromEight.rgba, expected);
        EXPECT_EQ(fromSixteen.rgba, expected);
    }
}

// A file that says it holds linear light is converted: linear 0.5 is about
// 187 in sRGB (0.5^(1/2.2) * 255 = 186.1, the sRGB curve gives 187.5), at
// either depth; alpha is never converted.
TEST(LayerImage, AStatedGammaIsHonouredAtEitherDepth) {
    const auto dir = freshFolder("gamma");
    const PngFile linear8{PNG_COLOR_TYPE_GRAY_ALPHA, 8, {128, 128, 0, 255, 255, 255, 128, 0}, 1.0};
    PngFile linear16 = sixteenBitTwin(linear8);
    linear16.samples[0] = 32768;  // 0.5 exactly
    for (const auto& [name, file] : {std::pair{"linear_8.png", linear8}, std::pair{"linear_16.png", linear16}}) {
        SCOPED_TRACE(name);
        writePng(dir / name, file);
        const StraightImage image = readImageFile(dir / name, "source image");
        EXPECT_NEAR(image.rgba[0], 187, 2);
        EXPECT_EQ(image.rgba[1], image.rgba[0]);
        EXPECT_EQ(image.rgba[3], 128);
        EXPECT_EQ(image.rgba[4], 0);
        EXPECT_EQ(image.rgba[7], 255);
        EXPECT_EQ(image.rgba[8], 255);
        EXPECT_NEAR(image.rgba[12], 187, 2);
        EXPECT_EQ(image.rgba[15], 0);
    }
}

// A 1 x 1 PNG cut off after a chunk header that claims 0x7fffffff bytes:
// 44 bytes in all.
std::vector<uint8_t> pngWithLyingChunk(const char type[4]) {
    std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto put32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(v >> shift));
    };
    const uint8_t ihdr[] = {'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0};
    put32(13);
    bytes.insert(bytes.end(), ihdr, ihdr + sizeof ihdr);
    put32(uint32_t(crc32(0, ihdr, sizeof ihdr)));
    put32(0x7fffffff);
    bytes.insert(bytes.end(), type, type + 4);
    bytes.insert(bytes.end(), {'a', 'b', 'c'});
    return bytes;
}

TEST(LayerImage, AChunkClaimingMoreThanTheFileIsRefusedNamingIt) {
    const auto dir = freshFolder("lying_chunk");
    for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT"}) {
        SCOPED_TRACE(type);
        const auto bytes = pngWithLyingChunk(type);
        ASSERT_EQ(bytes.size(), 44u);
        const auto path = dir / (std::string(type) + ".png");
        writeBytes(path, bytes);
        try {
            readImageFile(path, "source image");
            ADD_FAILURE() << "read";
        } catch (const RenderError& e) {
            const std::string said = e.what();
            EXPECT_EQ(said.rfind("cannot read source image \"", 0), 0u) << said;
            EXPECT_NE(said.find(std::string(type) + ": chunk data is too large"), std::string::npos) << said;
        }
    }
}

}  // namespace
}  // namespace zarnet::test
