// A whole frame below the host: default settings simulated from zero and
// shaded into 8-bit pixels on the device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gpu/shade.h"
#include "gpu/simulate.h"
#include "host/default_settings.h"
#include "pipeline/emitter_path.h"
#include "pipeline/render_plan.h"
#include "tests/support/cl_fixture.h"

namespace zarnet::test {
namespace {

constexpr int32_t WIDTH = 960;
constexpr int32_t HEIGHT = 540;
constexpr int32_t ROWBYTES = WIDTH * 4;
constexpr int32_t FRAME = 30;

// Defaults, but the Standard fine grid: the plume's shape does not depend on
// it and the step costs a quarter.
SimSettings frameSettings() {
    SimSettings s = defaultSimSettings(WIDTH, HEIGHT);
    s.quality = 1;
    return s;
}

class Frame : public SolverFixture {
protected:
    std::vector<uint8_t> render(const SimSettings& s, int32_t frame) {
        const std::vector<float> path(2 * (frame + 1), gridNormalise(0.5f, 1.0f));
        const float dt = s.simSpeed * FRAME_DURATION;
        EXPECT_EQ(simulate(solver(), history(), frame, dt, s, path.data(), nullptr, frame + 1), CL_SUCCESS);
        std::vector<uint8_t> pixels(std::size_t(ROWBYTES) * HEIGHT, 0);
        EXPECT_EQ(renderToOutput(solver(), pixels.data(), WIDTH, HEIGHT, ROWBYTES, 4, s), CL_SUCCESS);
        return pixels;
    }

    // Mean alpha over a pixel rectangle [x0, x1) x [y0, y1).
    static double meanAlpha(const std::vector<uint8_t>& p, int x0, int y0, int x1, int y1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) sum += p[std::size_t(y) * ROWBYTES + std::size_t(x) * 4];
        }
        return sum / double((x1 - x0) * (y1 - y0));
    }
    static int maxByte(const std::vector<uint8_t>& p, int x0, int y0, int x1, int y1) {
        int m = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0 * 4; x < x1 * 4; ++x) m = std::max<int>(m, p[std::size_t(y) * ROWBYTES + x]);
        }
        return m;
    }
};

TEST_F(Frame, DefaultPlumeRisesFromTheSourceAndIsRepeatable) {
    const SimSettings s = frameSettings();
    const std::vector<uint8_t> early = render(s, 4);
    const std::vector<uint8_t> first = render(s, FRAME);

    const int cx = WIDTH / 2, cy = HEIGHT / 2;
    const double above = meanAlpha(first, cx - 40, cy - 120, cx + 40, cy - 20);
    const double below = meanAlpha(first, cx - 40, cy + 20, cx + 40, cy + 120);
    EXPECT_GT(above, 4.0) << "smoke above the source";
    EXPECT_GT(above, 2.0 * below) << "the plume leaves upward";
    // Far corners stay untouched.
    EXPECT_EQ(maxByte(first, 0, 0, 120, 80), 0);
    EXPECT_EQ(maxByte(first, WIDTH - 120, HEIGHT - 80, WIDTH, HEIGHT), 0);
    EXPECT_EQ(maxByte(first, 0, HEIGHT - 80, 120, HEIGHT), 0);
    EXPECT_EQ(maxByte(first, WIDTH - 120, 0, WIDTH, 80), 0);

    // Nothing of the longer simulation reaches the next one.
    const std::vector<uint8_t> again = render(s, 4);
    EXPECT_TRUE(early == again) << "the same inputs give the same bytes";
    EXPECT_FALSE(early == first);
}

// The frame is shaded in the host's own memory where the device shares it:
// the pixels already there are the ones added to, wherever the frame starts
// and however its rows are padded, and the padding is left as it was.
TEST_F(Frame, ShadesIntoTheWorldsOwnBytesAtAnyAddressAndRowPadding) {
    const SimSettings s = frameSettings();
    const std::vector<uint8_t> clean = render(s, 12);
    ASSERT_GT(meanAlpha(clean, 0, 0, WIDTH, HEIGHT), 0.2) << "a frame with smoke to add";

    constexpr int32_t PADDED = ROWBYTES + 3;
    constexpr uint8_t BACKGROUND = 10;
    // One byte past an aligned start: an address no device allocation has.
    std::vector<uint8_t> storage(1 + std::size_t(PADDED) * HEIGHT, BACKGROUND);
    uint8_t* world = storage.data() + 1;
    ASSERT_EQ(renderToOutput(solver(), world, WIDTH, HEIGHT, PADDED, 4, s), CL_SUCCESS);

    EXPECT_EQ(storage[0], BACKGROUND);
    int wrong = 0, padding = 0;
    for (int32_t y = 0; y < HEIGHT; ++y) {
        const uint8_t* row = world + std::size_t(y) * PADDED;
        for (int32_t x = 0; x < ROWBYTES; ++x) {
            const int expected = std::min(255, clean[std::size_t(y) * ROWBYTES + x] + BACKGROUND);
            wrong += row[x] != expected;
        }
        for (int32_t x = ROWBYTES; x < PADDED; ++x) padding += row[x] != BACKGROUND;
    }
    EXPECT_EQ(wrong, 0) << "bytes other than the clean frame's added to the background";
    EXPECT_EQ(padding, 0) << "row padding written";
}

}  // namespace
}  // namespace zarnet::test
