/*
 * Decodes PNG and EXR files into sample arrays and loads raw ones as frames, whose alpha can then
 * be summed. Both decoders interleave four samples a pixel in R, G, B, A order, so sample c of
 * pixel (x, y) is at (y * width + x) * 4 + c. Raw bytes go unchanged into a frame, where alpha
 * comes first. No state is kept between calls.
 */
#include "tests/render/output_files.h"

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <png.h>

namespace zarnet::test {
namespace {

// libpng leaves by longjmp on error, so this frame holds only plain data.
bool readPngRows(FILE* file, png_structp png, png_infop info, PngPixels* out, std::vector<uint8_t>* bytes) {
    // A libpng error in a call below returns here with a nonzero value. The row buffer belongs to
    // the caller, so the jump skips no destructor.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    out->width = static_cast<int32_t>(png_get_image_width(png, info));
    out->height = static_cast<int32_t>(png_get_image_height(png, info));
    out->bitDepth = png_get_bit_depth(png, info);
    out->colorType = png_get_color_type(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    bytes->resize(rowBytes * static_cast<std::size_t>(out->height));
    for (int32_t y = 0; y < out->height; ++y) png_read_row(png, bytes->data() + rowBytes * y, nullptr);
    return true;
}

}  // namespace

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

PngPixels readPng(const std::filesystem::path& path) {
    PngPixels out;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> bytes;
    const bool ok = readPngRows(file, png, info, &out, &bytes);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    // Other colour types leave rgba empty but keep the header's values for the caller to check.
    if (!ok || out.colorType != PNG_COLOR_TYPE_RGBA) return out;
    const std::size_t samples = static_cast<std::size_t>(out.width) * out.height * 4;
    out.rgba.resize(samples);
    // PNG stores 16-bit samples high byte first: 0x12, 0x34 becomes 0x1234.
    for (std::size_t i = 0; i < samples; ++i)
        out.rgba[i] = out.bitDepth == 16 ? static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]) : bytes[i];
    return out;
}

ExrPixels readExr(const std::filesystem::path& path) {
    Imf::InputFile file(path.c_str());
    const auto window = file.header().dataWindow();
    ExrPixels out;
    // The data window includes both ends: 0 to 36 is 37 pixels.
    out.width = window.max.x - window.min.x + 1;
    out.height = window.max.y - window.min.y + 1;
    out.allFloat = true;
    const char* names[4] = {"R", "G", "B", "A"};
    for (const char* name : names) {
        const Imf::Channel* channel = file.header().channels().findChannel(name);
        // Checked in the header because OpenEXR converts other types to the float slices below, so
        // the values read would not show it.
        out.allFloat = out.allFloat && channel && channel->type == Imf::FLOAT;
    }
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0.0f);
    Imf::FrameBuffer buffer;
    const std::size_t xStride = 4 * sizeof(float);
    // Each channel starts one float after the last and steps 16 bytes a pixel.
    for (int c = 0; c < 4; ++c)
        buffer.insert(names[c], Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(out.rgba.data() + c), xStride,
                                           xStride * static_cast<std::size_t>(out.width)));
    file.setFrameBuffer(buffer);
    file.readPixels(window.min.y, window.max.y);
    return out;
}

FrameImage rawFrame(const std::filesystem::path& path, int32_t width, int32_t height, int32_t depth) {
    return {width, height, depth, fileBytes(path)};
}

AlphaStats alphaStats(const FrameImage& frame) {
    AlphaStats stats;
    double weightedX = 0;
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x) {
            const float a = pixelAt(frame, x, y)[0];
            stats.sum += a;
            weightedX += a * x;
            if (a > 1.0f / 255.0f) ++stats.coveredPixels;
        }
    // Equal alpha at x = 2 and x = 4 gives 3; a frame with no alpha gives 0 instead of dividing by
    // zero.
    stats.centroidX = stats.sum > 0 ? weightedX / stats.sum : 0;
    return stats;
}

}  // namespace zarnet::test
