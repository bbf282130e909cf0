// The example scenes stay usable: every one loads, finds its images and
// renders its first frame, and the images are the ones the project's own
// generator draws.

#include <gtest/gtest.h>

#include "tests/render/output_files.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

const std::filesystem::path EXAMPLES = ZARNET_EXAMPLES_DIR;

TEST(Examples, EverySceneRendersItsFirstFrame) {
    const auto dir = freshFolder("examples");
    int scenes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES)) {
        if (entry.path().extension() != ".json") continue;
        ++scenes;
        // Frame 0 at a quarter of the size: the scene, its parameters and its layers, cheaply.
        const ProgramResult r = runRender({entry.path().string(), "--frame", "0", "--downsample", "1/4", "--quiet",
                                           "--out", (dir / entry.path().stem()).string()},
                                          dir);
        EXPECT_EQ(r.exitCode, 0) << entry.path() << ": " << r.err;
        EXPECT_TRUE(std::filesystem::exists(dir / entry.path().stem() / "frame_0000.png")) << entry.path();
    }
    EXPECT_GE(scenes, 4);
}

TEST(Examples, ImagesComeFromTheGenerator) {
    const auto dir = freshFolder("example_images");
    const ProgramResult r = runProgram(ZARNET_EXAMPLE_IMAGES, {(dir / "images").string()}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"logo.png", "collider_bar.png"})
        EXPECT_EQ(fileBytes(dir / "images" / name), fileBytes(EXAMPLES / "images" / name)) << name;
}

}  // namespace
}  // namespace zarnet::test
