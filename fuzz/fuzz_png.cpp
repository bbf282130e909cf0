// Layer images: any bytes in a .png file either read as an image within the
// size limit or are refused with a RenderError naming the file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "render/image_read.h"
#include "render/render_error.h"

using namespace zarnet;

namespace {

// The reader takes a path: one scratch file per process, removed at exit.
const std::filesystem::path& scratchFile() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() / ("zarnet_fuzz_png_" + std::to_string(::getpid()) + ".png");
        std::atexit([] { std::filesystem::remove(scratchFile()); });
        return p;
    }();
    return path;
}

}  // namespace

// Width x height from the header of a PNG, when there is one.
std::int64_t declaredPixels(const std::uint8_t* data, std::size_t size) {
    if (size < 24) return 0;
    const auto be32 = [&](std::size_t at) {
        return std::int64_t{data[at]} << 24 | std::int64_t{data[at + 1]} << 16 | std::int64_t{data[at + 2]} << 8 |
               std::int64_t{data[at + 3]};
    };
    const std::int64_t width = be32(16), height = be32(20);
    return height != 0 && width > INT64_MAX / height ? INT64_MAX : width * height;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Images within the limit but over a million pixels only take long to
    // decode (libpng is not what is tested here); those over it are refused
    // before decoding and stay in.
    const std::int64_t pixels = declaredPixels(data, size);
    if (pixels > (std::int64_t{1} << 20) && pixels <= MAX_LAYER_PIXELS) return 0;
    std::FILE* file = std::fopen(scratchFile().c_str(), "wb");
    if (file == nullptr) fuzz::fail("cannot write " + scratchFile().string());
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) fuzz::fail("cannot write " + scratchFile().string());
    try {
        const StraightImage image = readImageFile(scratchFile(), "source image");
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
