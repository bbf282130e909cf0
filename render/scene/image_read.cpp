#include "render/scene/image_read.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "render/scene/file_read.h"
#include "render/cli/render_error.h"
#include "render/cli/render_settings.h"
#include "render/cli/quote.h"

namespace zarnet {
namespace {

constexpr std::size_t MAX_IMAGE_FILE_BYTES = std::size_t{512} << 20;
constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// No chunk libpng allocates for may claim more than the file holds, nor more
// than this (a text or profile a layer needs is far smaller), compressed or
// inflated: a header that lies is refused before anything is allocated.
constexpr png_alloc_size_t MAX_CHUNK_BYTES = png_alloc_size_t{8} << 20;
// Text, palettes and unknown chunks libpng would keep, at most.
constexpr png_uint_32 MAX_KEPT_CHUNKS = 100;
// The ancillary chunks that change the pixels read; every other one is
// skipped unread, so none costs memory. (tRNS libpng always reads.)
constexpr png_byte USED_ANCILLARY_CHUNKS[] = "gAMA\0sRGB";

// What libpng reads from and reports into; nothing in it needs destroying,
// so a longjmp out of libpng leaves nothing behind.
struct PngSource {
    const uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    char error[160] = {};
    char warning[160] = {};  // the first one: it often says why an error followed
};

void readFromMemory(png_structp png, png_bytep out, std::size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->at) png_error(png, "the file ends early");
    std::memcpy(out, source->bytes + source->at, count);
    source->at += count;
}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->error, sizeof source->error, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    if (source->warning[0] == '\0') std::snprintf(source->warning, sizeof source->warning, "%s", message);
}

// Each step that calls into libpng sets its own return point and holds
// nothing a longjmp would skip destroying. False on libpng's error.
bool readHeader(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height) {
    if (setjmp(png_jmpbuf(png))) return false;
    const auto* source = static_cast<const PngSource*>(png_get_io_ptr(png));
    png_set_chunk_malloc_max(png, std::min<png_alloc_size_t>(MAX_CHUNK_BYTES, source->size));
    png_set_chunk_cache_max(png, MAX_KEPT_CHUNKS);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, USED_ANCILLARY_CHUNKS, 2);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    return true;
}

// 8-bit straight RGBA in sRGB: a file without gAMA or sRGB is taken as
// sRGB whatever its depth (16-bit files as most tools write them); one that
// states its gamma is converted from it.
bool readPixels(png_structp png, png_infop info, png_bytep* rows, std::size_t rowBytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "libpng gave rows of an unexpected size");
    png_read_image(png, rows);
    return true;
}

// Owns the read and info records.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;

    explicit PngReader(PngSource& source) {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, onError, onWarning);
        if (png) info = png_create_info_struct(png);
        if (png) png_set_read_fn(png, &source, readFromMemory);
    }
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
};

std::string failure(const PngSource& source) {
    std::string text = source.error[0] ? source.error : "libpng failed";
    if (source.warning[0]) text += std::string(" (") + source.warning + ")";
    return text;
}

}  // namespace

StraightImage readImageFile(const std::filesystem::path& path, std::string_view what) {
    const auto bytes = readWholeFile(path, what, MAX_IMAGE_FILE_BYTES);
    const std::string shown = std::string(what) + " " + quoteText(path.string());
    if (bytes.size() < sizeof PNG_SIGNATURE || !std::equal(PNG_SIGNATURE, PNG_SIGNATURE + 8, bytes.begin()))
        throw RenderError("cannot read " + shown + ": not a PNG file");

    PngSource source;
    source.bytes = bytes.data();
    source.size = bytes.size();
    PngReader reader(source);
    if (!reader.info) throw RenderError("cannot read " + shown + ": out of memory");
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (!readHeader(reader.png, reader.info, width, height))
        throw RenderError("cannot read " + shown + ": " + failure(source));
    if (width > static_cast<png_uint_32>(MAX_COMP_EDGE) || height > static_cast<png_uint_32>(MAX_COMP_EDGE) ||
        int64_t{width} * height > MAX_LAYER_PIXELS) {
        throw RenderError("cannot read " + shown + ": " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is larger than a layer may be");
    }
    StraightImage image{static_cast<int32_t>(width), static_cast<int32_t>(height), {}};
    const std::size_t rowBytes = std::size_t{width} * 4;
    image.rgba.resize(rowBytes * height);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.rgba.data() + rowBytes * y;
    if (!readPixels(reader.png, reader.info, rows.data(), rowBytes))
        throw RenderError("cannot read " + shown + ": " + failure(source));
    return image;
}

}  // namespace zarnet
