// Frame rates as delivered: whole (30), a ratio (30000/1001) or a decimal
// (29.97, read as the NTSC rate it rounds); the host's times follow the rate
// as the host gives them, and GIF delays the exact frame times.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/cli/render_error.h"
#include "render/cli/render_settings.h"
#include "render/output/gif_timing.h"
#include "render/session/effect_session.h"

namespace zarnet::test {
namespace {

TEST(FrameRate, RatesAreReadAsDelivered) {
    const std::vector<std::pair<const char*, FrameRate>> accepted = {
        {"30", {30, 1}},           {"1", {1, 1}},
        {"999", {999, 1}},         {"30000/1001", {30000, 1001}},
        {"24000/1001", {24000, 1001}}, {"29.97", {30000, 1001}},
        {"23.976", {24000, 1001}}, {"59.94", {60000, 1001}},
        {"25.0", {25, 1}},         {"12.5", {25, 2}},
        {"50/2", {25, 1}},         {" 29.97 ", {30000, 1001}},
    };
    for (const auto& [text, rate] : accepted) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseFps(text, "--fps"), rate);
    }
    for (const char* text : {"0", "1000", "0.5", "1/2", "-30", "29.97.1", "abc", "30/0", "30000/1001/1", ".5", "30.",
                             "1000000/1001", "30000/2003", "29.9700001"}) {
        SCOPED_TRACE(text);
        try {
            parseFps(text, "--fps");
            ADD_FAILURE() << "accepted";
        } catch (const RenderError& e) {
            EXPECT_NE(std::string(e.what()).find("a ratio (30000/1001) or a decimal (29.97)"), std::string::npos)
                << e.what();
        }
    }
}

// After Effects gives 29.97 fps as a step of 1001 in a scale of 30000.
TEST(FrameRate, TheHostsTimesFollowTheRate) {
    struct Case {
        FrameRate rate;
        A_u_long scale;
        A_long step;
    };
    for (const Case c : {Case{{30, 1}, 3000, 100}, Case{{30000, 1001}, 30000, 1001}, Case{{25, 2}, 25, 2},
                         Case{{60000, 1001}, 60000, 1001}}) {
        SCOPED_TRACE(rateText(c.rate));
        const auto session = openEffect(ZARNET_EFFECT_MODULE, HostKind::afterEffects, c.rate);
        EXPECT_EQ(session->host->timeScale(), c.scale);
        EXPECT_EQ(session->host->timeStep(), c.step);
    }
}

TEST(FrameRate, GifFramesStartAtTheirExactTimeRounded) {
    // 29.97 fps: frame k at k * 100.1/3 cs = 0, 3.34, 6.67, 10.01, 13.35, 16.68.
    const std::vector<int64_t> starts = {0, 3, 7, 10, 13, 17};
    for (std::size_t k = 0; k < starts.size(); ++k) EXPECT_EQ(gifFrameStart(int64_t(k), {30000, 1001}), starts[k]);
    EXPECT_EQ(gifLength(300, {30000, 1001}), 1001);  // 300 frames last 10.01 s
    // 59.94 fps, above 50: each 2 cs step shows the frame on screen then.
    // Frames start 1.668 cs apart: frame 5 (8.34 cs) shows at step 10 cs;
    // frame 6 (10.01 cs) is overtaken by frame 7 (11.68 cs) before step 12 cs.
    EXPECT_EQ(gifFrameStart(1, {60000, 1001}), 2);
    EXPECT_EQ(gifFrameStart(5, {60000, 1001}), 10);
    EXPECT_EQ(gifFrameStart(6, {60000, 1001}), std::nullopt);
    EXPECT_EQ(gifFrameStart(7, {60000, 1001}), 12);
}

}  // namespace
}  // namespace zarnet::test
