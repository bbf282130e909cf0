// Layer images: any bytes in a .png file either read as an image within the
// size limit or are refused with a RenderError naming the file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "render/scene/image_read.h"
#include "render/cli/render_error.h"
#include "render/cli/render_settings.h"

using namespace zarnet;

namespace {

// Images the target decodes: enough for every row filter, interlace pass and
// format, small enough that zeroing and filling the pixels does not dominate.
constexpr std::int64_t MAX_DECODED_PIXELS = 64 * 64;

// Whether the PNG header declares an image the reader accepts but that is
// larger than this target decodes.
bool largeButAccepted(const std::uint8_t* data, std::size_t size) {
    if (size < 24) return false;
    const auto be32 = [&](std::size_t at) {
        return std::int64_t{data[at]} << 24 | std::int64_t{data[at + 1]} << 16 | std::int64_t{data[at + 2]} << 8 |
               std::int64_t{data[at + 3]};
    };
    const std::int64_t width = be32(16), height = be32(20);
    if (width > MAX_COMP_EDGE || height > MAX_COMP_EDGE) return false;
    const std::int64_t pixels = width * height;  // both at most 30000: no overflow
    return pixels > MAX_DECODED_PIXELS && pixels <= MAX_LAYER_PIXELS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Large images within the limits only take long to decode (libpng is not
    // what is tested here); those over them are refused before decoding and stay in.
    if (largeButAccepted(data, size)) return 0;
    const std::filesystem::path& scratch = fuzz::writeScratchFile(data, size);
    try {
        const StraightImage image = readImageFile(scratch, "source image");
        const auto pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
        if (image.width <= 0 || image.height <= 0 || image.rgba.size() != 4 * pixels ||
            static_cast<std::int64_t>(pixels) > MAX_LAYER_PIXELS)
            fuzz::fail("an image of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                       " with " + std::to_string(image.rgba.size()) + " bytes");
    } catch (const RenderError&) {
    } catch (const std::exception& e) {
        fuzz::fail(std::string("not a RenderError: ") + e.what());
    }
    return 0;
}
