// What the program writes: each format's size and content against the world
// the effect wrote, keyframes, --set by ID and by name, Premiere mode, the
// resolution factor, a source layer's colours and the contact sheet.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/output/frame_encode.h"
#include "standin/host.h"
#include "tests/render/output_files.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

constexpr int32_t W = 64;
constexpr int32_t H = 36;

// Tiny, cheap, and with enough smoke by frame 2 to compare pixels.
const std::vector<std::string> SMALL = {"--width", "64", "--height", "36", "--quiet", "--set", "Quality=Standard",
                                        "--set", "Emit Radius=100", "--set", "Intensity=200"};

// Without a scene of its own a test renders the default effect, not the
// built-in scene, so the stand-in reference below can match it.
std::vector<std::string> small(std::vector<std::string> more) {
    std::vector<std::string> args = SMALL;
    const bool hasScene = std::any_of(more.begin(), more.end(), [](const std::string& a) {
        return a.size() > 5 && a.compare(a.size() - 5, 5, ".json") == 0;
    });
    if (!hasScene) args.insert(args.begin(), ZARNET_DEFAULT_EFFECT_SCENE);
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

void expectRenders(const std::vector<std::string>& args, const std::filesystem::path& dir) {
    const ProgramResult r = runRender(args, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

FrameImage renderRaw(const std::vector<std::string>& more, const std::filesystem::path& dir, int64_t frame = 2,
                     int32_t depth = 8, int32_t width = W, int32_t height = H) {
    auto args = small(more);
    args.insert(args.end(), {"--format", "raw", "--frame", std::to_string(frame), "--out", "raw"});
    std::filesystem::create_directories(dir);
    const ProgramResult r = runRender(args, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04lld.raw", static_cast<long long>(frame));
    return rawFrame(dir / "raw" / name, width, height, depth);
}

// The same frame rendered in this process on the stand-in: the world the effect wrote.
standin::World referenceWorld(int32_t depth) {
    standin::Host host(ZARNET_EFFECT_MODULE);
    EXPECT_EQ(host.globalSetup().err, PF_Err_NONE);
    EXPECT_EQ(host.paramsSetup().err, PF_Err_NONE);
    standin::EffectInstance fx = host.createInstance();
    fx.setInputLayer(standin::Layer::solid(W, H));
    fx.setValue(77, standin::ParamValue::number(1));    // Quality: Standard
    fx.setValue(10, standin::ParamValue::number(100));  // Emit Radius
    fx.setValue(12, standin::ParamValue::number(200));  // Intensity
    standin::RenderOptions options;
    options.frame = 2;
    options.depth = static_cast<standin::Depth>(depth);
    standin::FrameResult result = fx.renderFrame(options);
    EXPECT_EQ(result.renderErr, PF_Err_NONE);
    return std::move(result.output);
}

class FormatTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(FormatTest, EachFormatHoldsTheWorldTheEffectWrote) {
    const int32_t depth = GetParam();
    const auto dir = freshFolder("formats");
    const standin::World world = referenceWorld(depth);
    ASSERT_EQ(world.width(), W);
    ASSERT_EQ(world.height(), H);
    const FrameImage expected{W, H, depth, world.bytes()};
    ASSERT_GT(alphaStats(expected).coveredPixels, 0) << "no smoke to compare";

    for (const char* format : {"raw", "png", "exr"}) {
        auto args = small({"--frame", "2", "--depth", std::to_string(depth), "--format", format, "--out", format});
        if (std::string(format) == "png") args.erase(std::find(args.begin(), args.end(), "--quiet"));
        const ProgramResult r = runRender(args, dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Only the frame: no temporary file left beside it.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir / format))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{std::string("frame_0002.") + format});
        if (std::string(format) == "png") {
            EXPECT_NE(r.err.find("frame 2 done (1 of 1)"), std::string::npos) << r.err;
        }
    }

    // raw: exactly the world's bytes, rows without padding.
    const auto raw = fileBytes(dir / "raw" / "frame_0002.raw");
    EXPECT_EQ(raw.size(), static_cast<std::size_t>(W * H * bytesPerPixel(depth)));
    EXPECT_EQ(raw, world.bytes());

    // png: straight RGBA, 8-bit from 8-bit worlds, 16-bit otherwise.
    const PngPixels png = readPng(dir / "png" / "frame_0002.png");
    ASSERT_EQ(png.width, W);
    ASSERT_EQ(png.height, H);
    EXPECT_EQ(png.bitDepth, depth == 8 ? 8 : 16);
    const double top = depth == 8 ? 255.0 : 65535.0;
    int compared = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const auto argb = pixelAt(expected, x, y);
            const uint16_t* p = &png.rgba[(static_cast<std::size_t>(y) * W + x) * 4];
            const double alpha = std::clamp(argb[0], 0.0f, 1.0f);
            ASSERT_NEAR(p[3], alpha * top, 0.51) << x << "," << y;
            if (alpha < 0.05) continue;  // straight colour is ill-defined under faint alpha
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(p[c], std::clamp(argb[c + 1] / argb[0], 0.0f, 1.0f) * top, top * 0.002 + 0.51)
                    << x << "," << y << " channel " << c;
            ++compared;
        }
    EXPECT_GT(compared, 0);

    // exr: float RGBA, premultiplied as the world holds it.
    const ExrPixels exr = readExr(dir / "exr" / "frame_0002.exr");
    ASSERT_EQ(exr.width, W);
    ASSERT_EQ(exr.height, H);
    EXPECT_TRUE(exr.allFloat);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const auto argb = pixelAt(expected, x, y);
            const float* p = &exr.rgba[(static_cast<std::size_t>(y) * W + x) * 4];
            ASSERT_EQ(p[3], argb[0]);
            ASSERT_EQ(p[0], argb[1]);
            ASSERT_EQ(p[1], argb[2]);
            ASSERT_EQ(p[2], argb[3]);
        }
}

INSTANTIATE_TEST_SUITE_P(Depths, FormatTest, ::testing::Values(8, 16, 32),
                         [](const auto& info) { return "Bits" + std::to_string(info.param); });

TEST(RenderProgram, KeyframedSourcePointMovesTheSmoke) {
    const auto dir = freshFolder("keyframes");
    writeText(dir / "still.json", R"({"frames": "0-2", "parameters": {"Source Point": "16,18"}})");
    writeText(dir / "moving.json", R"({"frames": "0-2", "parameters": {"Source Point": {"keyframes": [
        {"frame": 0, "value": "16,18"}, {"frame": 2, "value": [48, 18]}]}}})");
    expectRenders(small({"still.json", "--format", "raw", "--out", "still"}), dir);
    expectRenders(small({"moving.json", "--format", "raw", "--out", "moving", "--contact-sheet"}), dir);

    // At the first key both agree; by frame 2 the moving source has pulled the smoke right.
    EXPECT_EQ(fileBytes(dir / "still" / "frame_0000.raw"), fileBytes(dir / "moving" / "frame_0000.raw"));
    const auto still = alphaStats(rawFrame(dir / "still" / "frame_0002.raw", W, H, 8));
    const auto moving = alphaStats(rawFrame(dir / "moving" / "frame_0002.raw", W, H, 8));
    ASSERT_GT(still.sum, 0);
    ASSERT_GT(moving.sum, 0);
    EXPECT_GT(moving.centroidX, still.centroidX + 8) << still.centroidX << " vs " << moving.centroidX;

    // Three 64 x 36 frames: a 2 x 2 grid with 4-pixel gaps.
    const PngPixels sheet = readPng(dir / "moving" / "contact_sheet.png");
    EXPECT_EQ(sheet.width, 4 + 2 * (W + 4));
    EXPECT_EQ(sheet.height, 4 + 2 * (H + 4));
}

TEST(RenderProgram, SetByIdAndByNameReachTheEffect) {
    const auto dir = freshFolder("set");
    const FrameImage plain = renderRaw({}, dir / "plain");
    const FrameImage byName = renderRaw({"--set", "Opacity=50"}, dir / "name");
    const FrameImage byId = renderRaw({"--set", "75=50"}, dir / "id");
    const FrameImage byGroup = renderRaw({"--set", "output/opacity=50"}, dir / "group");
    EXPECT_EQ(byName.bytes, byId.bytes);
    EXPECT_EQ(byName.bytes, byGroup.bytes);
    EXPECT_LT(alphaStats(byName).sum, 0.9 * alphaStats(plain).sum);

    // Vorticity is stored under ID 34 though it sits at position 33.
    const FrameImage vorticityByName = renderRaw({"--set", "Vorticity=50"}, dir / "vorticity_name");
    const FrameImage vorticityById = renderRaw({"--set", "34=50"}, dir / "vorticity_id");
    EXPECT_EQ(vorticityByName.bytes, vorticityById.bytes);
    EXPECT_NE(vorticityByName.bytes, plain.bytes);
}

TEST(RenderProgram, PremiereModeRendersTheSameSmoke) {
    const auto dir = freshFolder("premiere");
    const FrameImage ae = renderRaw({"--host", "ae"}, dir / "ae");
    const FrameImage premiere = renderRaw({"--host", "premiere"}, dir / "premiere");
    EXPECT_GT(alphaStats(premiere).coveredPixels, 0);
    EXPECT_EQ(premiere.bytes, ae.bytes);
}

TEST(RenderProgram, ResolutionFactorShrinksTheFrames) {
    const auto dir = freshFolder("downsample");
    expectRenders(small({"--frame", "0", "--downsample", "1/2", "--out", "half"}), dir);
    const PngPixels half = readPng(dir / "half" / "frame_0000.png");
    EXPECT_EQ(half.width, W / 2);
    EXPECT_EQ(half.height, H / 2);
}

TEST(RenderProgram, SourceLayerImageTintsTheSmoke) {
    const auto dir = freshFolder("source");
    // A red disc in the middle of a transparent 64 x 36 image.
    FrameImage disc = blankFrame(W, H, 8);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            if (std::hypot(x - W / 2.0, y - H / 2.0) < 10) setPixel(disc, x, y, {1, 1, 0, 0});
    writeBytes(dir / "disc.png", encodePng(disc));

    const FrameImage frame = renderRaw({"--source", "disc.png", "--set", "Color/Color Mode=Original"}, dir);
    double red = 0, green = 0, blue = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const auto p = pixelAt(frame, x, y);
            red += p[1], green += p[2], blue += p[3];
        }
    ASSERT_GT(red, 0);
    EXPECT_GT(red, 2 * green);
    EXPECT_GT(red, 2 * blue);
}

}  // namespace
}  // namespace zarnet::test
