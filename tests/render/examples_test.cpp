// The example scenes stay usable: render_examples.sh renders every one
// (its first frame, small, to keep this cheap) with its contact sheet and
// GIF into the folder it is given, or ./out/examples, and writes nothing
// into the source tree; and the images the scenes use are the ones the
// project's own generator draws. What examples/README.md says a scene shows,
// where a program can see it, is checked on the frames it names, rendered
// at the scenes' own small size: a smaller one would take as long (the
// simulation's steps are the cost) and show a lower quality.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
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

// Alpha above a tenth: where the smoke is.
bool smoke(const FrameImage& f, int32_t x, int32_t y) { return pixelAt(f, x, y)[0] > 0.1f; }

// Smoke pixels inside a rectangle.
int32_t smokeIn(const FrameImage& f, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t n = 0;
    for (int32_t y = std::max(0, y0); y < std::min(f.height, y1); ++y)
        for (int32_t x = std::max(0, x0); x < std::min(f.width, x1); ++x) n += smoke(f, x, y);
    return n;
}

// The highest row with smoke; the frame's height if none.
int32_t topOfSmoke(const FrameImage& f) {
    for (int32_t y = 0; y < f.height; ++y)
        for (int32_t x = 0; x < f.width; ++x)
            if (smoke(f, x, y)) return y;
    return f.height;
}

// Grain: the mean alpha step to the right and down neighbours inside the
// smoke, relative to its mean alpha. Soft smoke changes slowly across it
// (0.03 to 0.05 in the burst), smoke shredded to dust flips from pixel to
// pixel (the same burst at Vorticity 40: 0.14 at frame 45).
double grain(const FrameImage& f) {
    double steps = 0, alpha = 0;
    for (int32_t y = 0; y + 1 < f.height; ++y)
        for (int32_t x = 0; x + 1 < f.width; ++x) {
            const float a = pixelAt(f, x, y)[0];
            if (a <= 0.1f) continue;
            steps += std::abs(a - pixelAt(f, x + 1, y)[0]) + std::abs(a - pixelAt(f, x, y + 1)[0]);
            alpha += 2 * a;
        }
    return alpha > 0 ? steps / alpha : 0;
}

// Renders the scene's frames (480 x 270); each frame as the effect wrote it.
std::vector<FrameImage> sceneFrames(const std::string& scene, const std::vector<int64_t>& frames) {
    std::string folder = "example_";
    folder += scene;
    const auto dir = freshFolder(folder);
    std::string list;
    for (const int64_t k : frames) {
        if (!list.empty()) list += ',';
        list += std::to_string(k);
    }
    const ProgramResult r = runRender({(EXAMPLES / (scene + ".json")).string(), "--frames", list, "--format", "raw", "--quiet", "--out", "frames"},
                                      dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<FrameImage> images;
    for (const int64_t k : frames) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%04lld.raw", static_cast<long long>(k));
        images.push_back(rawFrame(dir / "frames" / name, 480, 270, 8));
    }
    return images;
}

// "a plume shot upwards reaches the underside of a bar (y = 120) about frame
// 35, spreads sideways under it and from about frame 55 curls up round both
// its ends": the bar spans x 114-366, y 100-120.
TEST(ExampleClaims, CollidersPlumeSpreadsUnderTheBarAndCurlsRoundItsEnds) {
    const auto f = sceneFrames("collider_bounce", {25, 40, 95});
    EXPECT_GT(topOfSmoke(f[0]), 122) << "reaches the bar before frame 25";
    EXPECT_LE(topOfSmoke(f[1]), 122) << "has not reached the bar by frame 40";
    // The bar holds it: nothing above the bar across its middle...
    EXPECT_EQ(smokeIn(f[2], 150, 0, 330, 100), 0);
    // ...while the smoke rises beside both its ends.
    EXPECT_GT(smokeIn(f[2], 0, 0, 114, 100), 500);
    EXPECT_GT(smokeIn(f[2], 366, 0, 480, 100), 500);
}

// "meets the disc about frame 45, flattens against its left side into a
// crescent, wraps round its top and bottom edges and flows on past it in two
// streams": the disc spans x 222-318, y 87-183.
TEST(ExampleClaims, FlowMeetsTheDiscWrapsRoundBothEdgesAndFlowsOnPastIt) {
    const auto f = sceneFrames("flow_round_collider", {35, 50, 149});
    EXPECT_EQ(smokeIn(f[0], 222, 0, 480, 270), 0) << "meets the disc before frame 35";
    EXPECT_GT(smokeIn(f[1], 222, 0, 480, 270), 0) << "has not met the disc by frame 50";
    const int32_t above = smokeIn(f[2], 222, 0, 318, 87);
    const int32_t below = smokeIn(f[2], 222, 183, 318, 270);
    EXPECT_GT(above, 10);
    EXPECT_GT(below, 10);
    EXPECT_LT(std::max(above, below), 3 * std::min(above, below)) << above << " above, " << below << " below";
    // Past it, a stream on either side of its middle row (y = 135).
    EXPECT_GT(smokeIn(f[2], 318, 0, 480, 135), 1000);
    EXPECT_GT(smokeIn(f[2], 318, 135, 480, 270), 1000);
}

// "a soft round cloud that rises a little ... and dims": soft, not grain,
// and still inside the frame at the end.
TEST(ExampleClaims, BurstIsASoftCloudThatStaysInTheFrame) {
    const auto f = sceneFrames("burst", {45, 89});
    EXPECT_LT(grain(f[0]), 0.1);
    EXPECT_LT(grain(f[1]), 0.1);
    EXPECT_GT(topOfSmoke(f[1]), 10);
}

// "a single thin thread": no row of the wisp is wider than 16 px at frame 60.
TEST(ExampleClaims, RisingWispIsAThinThread) {
    const auto f = sceneFrames("rising_wisp", {60});
    int32_t widest = 0;
    for (int32_t y = 0; y < f[0].height; ++y) {
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < f[0].width; ++x) {
            if (!smoke(f[0], x, y)) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first >= 0) widest = std::max(widest, last - first + 1);
    }
    EXPECT_GT(widest, 0);
    EXPECT_LE(widest, 16);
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
