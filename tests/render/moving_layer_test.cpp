// Source and collider layers that move: position, scale and anchor take
// keyframes in a scene as controls do, and the stand-in gives the effect each
// frame's transform through the host's layer streams. The effect builds its
// layer maps from the frame's own placement, so a frame of a moving layer is
// the frame of the same layer standing still where the keys put it then.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "output_files.h"
#include "program_run.h"
#include "test_layers.h"
#include "render/cli/render_error.h"
#include "render/output/frame_encode.h"
#include "render/output/frame_image.h"
#include "render/scene/scene.h"

namespace zarnet::test {
namespace {

std::string scene(const std::string& source, const std::string& collider) {
    return R"({"width": 64, "height": 36, "frames": "6",
               "parameters": {"Quality": "Standard", "Emit Radius": 100, "Intensity": 200, "Force": 150},
               "source": )" +
           source + R"(, "collider": )" + collider + "}";
}

std::vector<uint8_t> frameSix(const std::filesystem::path& dir, const std::string& text, const std::string& out) {
    writeText(dir / (out + ".json"), text);
    const ProgramResult r = runRender({out + ".json", "--quiet", "--format", "raw", "--out", out}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return fileBytes(dir / out / "frame_0006.raw");
}

TEST(MovingLayer, AFrameIsTheStillLayerWhereTheKeysPutIt) {
    const auto dir = freshFolder("moving_layer");
    writeBlobAndBar(dir);
    // The bar sits just above the blob, in the way of its smoke.
    const std::string stillBar = R"({"image": "bar.png", "position": [24, 13]})";
    const std::string stillBlob = R"({"image": "blob.png", "position": [24, 20]})";
    struct Case {
        const char* name;
        std::string moving;  // keys from frame 0 to 12, or 2 to 10: frame 6 is halfway
        std::string halfway; // the layers standing still where the keys put them at frame 6
        std::string first;   // ... and where the first key puts them
    };
    const std::vector<Case> cases = {
        {"source position",
         scene(R"({"image": "blob.png", "position": {"keyframes": [{"frame": 0, "value": [14, 24]},
                                                                  {"frame": 12, "value": [30, 18]}]}})",
               stillBar),
         scene(R"({"image": "blob.png", "position": [22, 21]})", stillBar),
         scene(R"({"image": "blob.png", "position": [14, 24]})", stillBar)},
        {"collider scale",
         scene(stillBlob, R"({"image": "bar.png", "position": [24, 13],
                              "scale": {"keyframes": [{"frame": 0, "value": [50, 100]}, {"frame": 12, "value": 250}]}})"),
         scene(stillBlob, R"({"image": "bar.png", "position": [24, 13], "scale": [150, 175]})"),
         scene(stillBlob, R"({"image": "bar.png", "position": [24, 13], "scale": [50, 100]})")},
        {"collider anchor",
         scene(stillBlob, R"({"image": "bar.png", "position": [24, 13],
                              "anchor": {"keyframes": [{"frame": 2, "value": [0, 3]}, {"frame": 10, "value": "8,1"}]}})"),
         scene(stillBlob, R"({"image": "bar.png", "position": [24, 13], "anchor": [4, 2]})"),
         scene(stillBlob, R"({"image": "bar.png", "position": [24, 13], "anchor": [0, 3]})")},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string n = std::to_string(i);
        const auto moving = frameSix(dir, cases[i].moving, "moving" + n);
        ASSERT_FALSE(moving.empty());
        EXPECT_EQ(moving, frameSix(dir, cases[i].halfway, "halfway" + n));
        EXPECT_NE(moving, frameSix(dir, cases[i].first, "first" + n)) << "the layer did not move";
    }
}

TEST(MovingLayer, PlacementKeysAreReadAsControlKeys) {
    const Scene s = parseScene(R"({"collider": {"image": "bar.png",
        "position": {"keyframes": [{"frame": 10, "value": "5,6"}, {"frame": 0, "value": [1, 2]}]},
        "scale": 80}})",
                               "s.json", "/d");
    ASSERT_TRUE(s.collider);
    ASSERT_EQ(s.collider->positionKeys.size(), 2u);
    EXPECT_EQ(s.collider->positionKeys[0].frame, 0);  // in frame order
    EXPECT_EQ(s.collider->positionKeys[0].value.x, 1);
    EXPECT_EQ(s.collider->positionKeys[1].value.y, 6);
    EXPECT_EQ(s.collider->scale.x, 80);
    EXPECT_TRUE(s.collider->scaleKeys.empty());
    for (const auto& [text, said] : std::vector<std::pair<std::string, std::string>>{
             {R"({"keyframes": [{"frame": 0, "value": "a,b"}]})", "position keyframe 1"},
             {R"({"keyframes": []})", "position"},
             {R"({"keyframes": [{"frame": 1, "value": 1}, {"frame": 1, "value": 2}]})", "two keyframes at frame 1"},
             {R"({"keys": 1})", "unknown key"}}) {
        SCOPED_TRACE(text);
        try {
            parseScene(R"({"source": {"image": "b.png", "position": )" + text + "}}", "s.json", "/d");
            ADD_FAILURE() << "accepted";
        } catch (const RenderError& e) {
            EXPECT_NE(std::string(e.what()).find(said), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace zarnet::test
