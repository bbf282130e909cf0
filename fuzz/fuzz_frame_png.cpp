// Frame files read back for movies (--from-frames): any bytes in a frame
// file either read as a frame of 8- or 16-bit world pixels of the size its
// header gives, or are refused with a RenderError naming the file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "render/cli/render_error.h"
#include "render/scene/frame_read.h"

using namespace zarnet;

namespace {

// The reader takes a path: one scratch file per process, removed at exit,
// in memory where the machine has a tmpfs. Never destroyed: static
// destructors run before the removal.
const std::filesystem::path& scratchFile() {
    static const std::filesystem::path* const path = [] {
        std::error_code error;
        const std::filesystem::path dir = std::filesystem::is_directory("/dev/shm", error)
                                              ? std::filesystem::path("/dev/shm")
                                              : std::filesystem::temp_directory_path();
        auto* p = new std::filesystem::path(dir / ("zarnet_fuzz_frame_png_" + std::to_string(::getpid()) + ".png"));
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove(scratchFile(), ignored);
        });
        return p;
    }();
    return *path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(scratchFile().c_str(), "wb");
    if (file == nullptr) fuzz::fail("cannot write " + scratchFile().string());
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) fuzz::fail("cannot write " + scratchFile().string());
    try {
        const FrameImage frame = readFramePng(scratchFile());
        const auto pixels = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
        if (frame.width <= 0 || frame.height <= 0 || (frame.depth != 8 && frame.depth != 16) ||
            frame.bytes.size() != pixels * static_cast<std::size_t>(bytesPerPixel(frame.depth)))
            fuzz::fail("a frame of " + std::to_string(frame.width) + " x " + std::to_string(frame.height) + ", " +
                       std::to_string(frame.depth) + "-bit, with " + std::to_string(frame.bytes.size()) + " bytes");
        // A premultiplied colour never exceeds its alpha once read back.
        for (std::size_t p = 0; p < pixels && frame.depth == 8; ++p)
            for (int c = 1; c < 4; ++c)
                if (frame.bytes[4 * p + c] > frame.bytes[4 * p]) fuzz::fail("a colour above its alpha");
    } catch (const RenderError&) {
    } catch (const std::exception& e) {
        fuzz::fail(std::string("not a RenderError: ") + e.what());
    }
    return 0;
}
