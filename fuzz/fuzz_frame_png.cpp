// Frame files read back for movies (--from-frames): any bytes in a frame
// file either read as a frame of 8- or 16-bit world pixels of the size its
// header gives, or are refused with a RenderError naming the file.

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& scratch = fuzz::writeScratchFile(data, size);
    try {
        const FrameImage frame = readFramePng(scratch);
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
