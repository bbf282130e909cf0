// The example scenes stay usable: render_examples.sh renders every one
// (its first frame, small, to keep this cheap) with its contact sheet and
// GIF into the folder it is given, or ./out/examples, and writes nothing
// into the source tree; and the images the scenes use are the ones the
// project's own generator draws.

#include <gtest/gtest.h>

#include <set>

#include "tests/render/output_files.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

const std::filesystem::path EXAMPLES = ZARNET_EXAMPLES_DIR;
const std::filesystem::path BUILD = std::filesystem::path(ZARNET_RENDER_PROGRAM).parent_path().parent_path();

std::set<std::filesystem::path> filesUnder(const std::filesystem::path& dir) {
    std::set<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) files.insert(entry.path());
    return files;
}

std::vector<std::string> sceneNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(EXAMPLES))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    return names;
}

TEST(Examples, TheScriptRendersEverySceneIntoTheFolderItIsGiven) {
    const auto dir = freshFolder("examples");
    const auto before = filesUnder(EXAMPLES);
    // Frame 0 at a quarter of the size: each scene, its parameters and its layers, cheaply.
    const std::vector<std::string> quick = {"--frames", "0", "--downsample", "1/4", "--quiet"};

    std::vector<std::string> args = {(EXAMPLES / "render_examples.sh").string(), "-b", BUILD.string(), "my renders"};
    args.insert(args.end(), quick.begin(), quick.end());
    const ProgramResult named = runProgram("/bin/sh", args, dir);
    ASSERT_EQ(named.exitCode, 0) << named.err;
    const auto scenes = sceneNames();
    EXPECT_GE(scenes.size(), 8u);
    for (const std::string& name : scenes)
        for (const char* file : {"frame_0000.png", "contact_sheet.png", "zarnet.gif"})
            EXPECT_TRUE(std::filesystem::is_regular_file(dir / "my renders" / name / file)) << name << "/" << file;

    // Without a folder: ./out/examples. Only the folder's name is checked, so one scene's error is enough to stop it.
    const ProgramResult unnamed = runProgram(
        "/bin/sh", {(EXAMPLES / "render_examples.sh").string(), "-b", BUILD.string(), "--width", "0"}, dir);
    EXPECT_NE(unnamed.exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "out" / "examples")) << unnamed.err;

    EXPECT_EQ(filesUnder(EXAMPLES), before) << "render_examples.sh wrote into the source tree";
}

TEST(Examples, ImagesComeFromTheGenerator) {
    const auto dir = freshFolder("example_images");
    const ProgramResult r = runProgram(ZARNET_EXAMPLE_IMAGES, {(dir / "images").string()}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name : {"logo.png", "collider_bar.png", "collider_disc.png"})
        EXPECT_EQ(fileBytes(dir / "images" / name), fileBytes(EXAMPLES / "images" / name)) << name;
}

}  // namespace
}  // namespace zarnet::test
