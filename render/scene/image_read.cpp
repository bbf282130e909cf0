/*
 * Decodes a PNG file into 8-bit RGBA through libpng's simplified API. The whole file is read
 * first, then the signature, the header and the dimensions are checked in turn, so that the pixel
 * buffer is allocated only for an acceptable size.
 */
#include "render/scene/image_read.h"

#include <png.h>

#include "render/scene/file_read.h"
#include "render/cli/render_error.h"
#include "render/cli/render_settings.h"
#include "render/cli/quote.h"

namespace zarnet {
namespace {

constexpr std::size_t MAX_IMAGE_FILE_BYTES = std::size_t{512} << 20;
constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

}  // namespace

StraightImage readImageFile(const std::filesystem::path& path, std::string_view what) {
    const auto bytes = readWholeFile(path, what, MAX_IMAGE_FILE_BYTES);
    const std::string shown = std::string(what) + " " + quoteText(path.string());
    // The length comes first, as comparing a shorter file would read past its end.
    if (bytes.size() < sizeof PNG_SIGNATURE || !std::equal(PNG_SIGNATURE, PNG_SIGNATURE + 8, bytes.begin()))
        throw RenderError("cannot read " + shown + ": not a PNG file");

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        throw RenderError("cannot read " + shown + ": " + png.message);
    // The product is taken in 64 bits. 8192 x 8192 just passes; 30000 x 30000 meets the edge limit
    // but has too many pixels.
    if (png.width > static_cast<png_uint_32>(MAX_COMP_EDGE) || png.height > static_cast<png_uint_32>(MAX_COMP_EDGE) ||
        int64_t{png.width} * png.height > MAX_LAYER_PIXELS) {
        // The read was begun and is now given up, so libpng's state must be released here; width
        // and height stay readable for the message.
        png_image_free(&png);
        throw RenderError("cannot read " + shown + ": " + std::to_string(png.width) + " x " +
                          std::to_string(png.height) + " pixels is larger than a layer may be");
    }
    // Must be set before PNG_IMAGE_SIZE, which depends on it: four bytes per pixel, so 1920 x 1080
    // needs 8,294,400.
    png.format = PNG_FORMAT_RGBA;
    StraightImage image{static_cast<int32_t>(png.width), static_cast<int32_t>(png.height), {}};
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means rows packed without gaps. No background colour is needed because the
    // alpha channel is kept.
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr))
        throw RenderError("cannot read " + shown + ": " + png.message);
    return image;
}

}  // namespace zarnet
