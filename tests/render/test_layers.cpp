#include "test_layers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "program_run.h"
#include "render/output/frame_encode.h"
#include "render/output/frame_image.h"
#include "standin/host.h"

namespace zarnet::test {

ParamTable declaredTable() {
    standin::Host host{ZARNET_EFFECT_MODULE};
    // Global set-up goes first; a failure here is recorded but does not stop the call.
    EXPECT_EQ(host.globalSetup().err, PF_Err_NONE);
    EXPECT_EQ(host.paramsSetup().err, PF_Err_NONE);
    return paramTableFromDeclared(host.params());
}

void writeBlobAndBar(const std::filesystem::path& dir) {
    FrameImage blob = blankFrame(16, 12, 8);
    FrameImage bar = blankFrame(20, 6, 8);
    // The limit is strict: (12, 6), 4 from the centre, is painted; (13, 6), exactly 5, is not.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x)
            if (std::hypot(x - 8.0, y - 6.0) < 5) setPixel(blob, x, y, {1, 0.9f, 0.4f, 0.2f});
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 20; ++x) setPixel(bar, x, y, {1, 1, 1, 1});
    writeBytes(dir / "blob.png", encodePng(blob));
    writeBytes(dir / "bar.png", encodePng(bar));
}

}  // namespace zarnet::test
