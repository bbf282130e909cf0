// Frame lists as --frames and the scene's "frames" take them: frames and
// ranges in the order given, and the errors that name what was wrong.

#include <gtest/gtest.h>

#include "render/cli/render_error.h"
#include "render/cli/render_settings.h"

namespace zarnet {
namespace {

TEST(FrameList, FramesAndRangesInTheOrderGiven) {
    const struct {
        const char* text;
        FrameList frames;
    } cases[] = {
        {"7", {7}},
        {"0-3", {0, 1, 2, 3}},
        {"39,20,38", {39, 20, 38}},
        {"0-2,30,12-14", {0, 1, 2, 30, 12, 13, 14}},
        {" 5 , 5-6 ", {5, 5, 6}},
        {"4-4", {4}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseFrameList(c.text, "--frames"), c.frames) << c.text;
}

TEST(FrameList, MalformedListsNameThePartAndTheForm) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"1,,2", "--frames: \"1,,2\" is not valid; expected frames K and ranges A-B"},
        {"3,", "is not valid"},
        {"1,9-4", "\"9-4\" starts after it ends"},
        {"2,-1", "frame -1 is outside 0 to 999999"},
        {"0-999999,5", "lists more than 1000000 frames"},
    };
    for (const auto& c : cases) {
        try {
            parseFrameList(c.text, "--frames");
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const RenderError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace zarnet
