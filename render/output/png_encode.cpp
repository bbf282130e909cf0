#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <new>

#include <png.h>

#include "render/output/frame_encode.h"

namespace zarnet {
namespace {

struct PngSink {
    std::vector<uint8_t>* out = nullptr;
};

void appendToSink(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    try {
        sink->out->insert(sink->out->end(), data, data + length);
    } catch (...) {
        png_error(png, "out of memory");  // leaves by longjmp: nothing C++ may be in flight
    }
}

void noFlush(png_structp) {}

// libpng reports errors by longjmp, so this frame holds nothing with a destructor.
bool writeRows(png_structp png, png_infop info, const FrameImage& frame, int bits, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), bits,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

// Straight RGBA rows; 16-bit samples big-endian as PNG stores them.
std::vector<uint8_t> straightPixels(const FrameImage& frame, int bits) {
    const double scale = bits == 8 ? 255.0 : 65535.0;
    std::vector<uint8_t> pixels(static_cast<std::size_t>(frame.width) * frame.height * 4 * (bits / 8));
    std::size_t at = 0;
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x) {
            const auto argb = straightPixelAt(frame, x, y);
            for (const float v : {argb[1], argb[2], argb[3], argb[0]}) {
                const auto q = static_cast<uint32_t>(std::lround(v * scale));
                if (bits == 16) pixels[at++] = static_cast<uint8_t>(q >> 8);
                pixels[at++] = static_cast<uint8_t>(q & 0xff);
            }
        }
    return pixels;
}

}  // namespace

std::vector<uint8_t> encodePng(const FrameImage& frame) {
    const int bits = frame.depth == 8 ? 8 : 16;
    std::vector<uint8_t> pixels = straightPixels(frame, bits);
    std::vector<png_bytep> rows(static_cast<std::size_t>(frame.height));
    const std::size_t stride = static_cast<std::size_t>(frame.width) * 4 * (bits / 8);
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.data() + y * stride;

    std::vector<uint8_t> out;
    PngSink sink{&out};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (png && info) {
        png_set_write_fn(png, &sink, appendToSink, noFlush);
        written = writeRows(png, info, frame, bits, rows.data());
    }
    png_destroy_write_struct(&png, &info);
    if (!written) throw std::bad_alloc();
    return out;
}

}  // namespace zarnet
