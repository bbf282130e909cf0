#include <csetjmp>
#include <new>

#include <png.h>

#include "render/output/frame_encode.h"
#include "render/output/straight_pixels.h"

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

// Each row is made straight into `row` just before libpng takes it, so no
// copy of the whole frame is made. libpng reports errors by longjmp, so this
// frame holds nothing with a destructor.
bool writeRows(png_structp png, png_infop info, const FrameImage& frame, int bits, PngCompression compression,
               png_bytep row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), bits,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    switch (compression) {
        case PngCompression::fast:
            // Smoke changes smoothly along a row, so one cheap filter keeps most
            // of what trying all five per row gains.
            png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
            png_set_compression_level(png, 1);
            break;
        case PngCompression::standard: png_set_compression_level(png, 6); break;
        case PngCompression::small: png_set_compression_level(png, 9); break;
    }
    png_write_info(png, info);
    for (int32_t y = 0; y < frame.height; ++y) {
        if (bits == 8)
            straightRow8(frameRow(frame, y), frame.width, row);
        else
            straightRowPng16(frameRow(frame, y), frame.width, frame.depth, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

std::vector<uint8_t> encodePng(const FrameImage& frame, PngCompression compression) {
    const int bits = frame.depth == 8 ? 8 : 16;
    const std::size_t stride = static_cast<std::size_t>(frame.width) * 4 * (bits / 8);
    std::vector<uint8_t> row(stride);
    std::vector<uint8_t> out;
    // Room for the uncompressed rows, so the file is not copied as it grows;
    // the pages the file does not reach are never touched.
    out.reserve(stride * static_cast<std::size_t>(frame.height) + 4096);
    PngSink sink{&out};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (png && info) {
        png_set_write_fn(png, &sink, appendToSink, noFlush);
        written = writeRows(png, info, frame, bits, compression, row.data());
    }
    png_destroy_write_struct(&png, &info);
    if (!written) throw std::bad_alloc();
    return out;
}

}  // namespace zarnet
