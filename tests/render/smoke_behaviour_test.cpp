// How the smoke behaves where a viewer would notice, measured on frames the
// render program writes: a collider the smoke flows round instead of a
// ceiling across the frame, dense smoke without pinholes, a preview that
// keeps the smoke of the full-resolution render, and an Opacity that scales
// the alpha. Each is a cheaper form of a figure bench/smoke_bench prints
// (fewer frames, smaller frames, the Standard quality): the simulation's
// steps are the cost, so the scenes run no longer than the fault needs.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/frame_measures.h"
#include "tests/render/output_files.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

const std::filesystem::path SOURCE = ZARNET_SOURCE_DIR;

std::string frameName(int64_t k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04lld.raw", static_cast<long long>(k));
    return name;
}

// The listed frames of a scene (empty: the built-in one), rendered as raw
// frames of w x h at that depth, each render into a folder of its own.
std::vector<FrameImage> render(const std::filesystem::path& dir, const std::filesystem::path& scene,
                               const std::vector<int64_t>& frames, int32_t w, int32_t h, int32_t depth,
                               const std::vector<std::string>& options) {
    static int renders = 0;
    std::string list;
    for (const int64_t k : frames) {
        if (!list.empty()) list += ',';
        list += std::to_string(k);
    }
    const std::filesystem::path out = dir / "frames" / std::to_string(++renders);
    std::vector<std::string> args;
    if (!scene.empty()) args.push_back(scene.string());
    args.insert(args.end(), {"--frames", list, "--depth", std::to_string(depth), "--format", "raw", "--quiet",
                             "--out", out.string()});
    args.insert(args.end(), options.begin(), options.end());
    const ProgramResult r = runRender(args, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<FrameImage> images;
    for (const int64_t k : frames) images.push_back(rawFrame(out / frameName(k), w, h, depth));
    return images;
}

// ---- A collider is no ceiling ----

// A buoyant plume rises from the bottom into a 300 px disc (of the 1080p
// composition; its lowest row at y = 570, its column x = 810-1110). The
// measure: the share of the smoke (summed alpha) above the disc's lowest row
// and more than 100 px beside its column, frame 209, here at a quarter of
// the size. In open air the plume rises up the middle, so only about a third
// of it is there (38 %); smoke that flows round the disc puts more there, at
// every Bounce (73-77 %). Where the wall's stored zero pressure kicked the
// flow sideways into a jet along the disc's lowest row, the smoke spread flat
// across the frame and hardly rose (Bounce 0: 26 %, against 28 % in open air
// then).
double shareBesideAndAboveTheDisc(const FrameImage& f) {
    const double s = f.width / 1920.0;
    const PixelRect left{0, 0, int32_t(710 * s), int32_t(570 * s)};
    const PixelRect right{int32_t(1210 * s), 0, f.width, int32_t(570 * s)};
    return (alphaSumIn(f, left) + alphaSumIn(f, right)) / alphaSum(f);
}

TEST(SmokeBehaviour, PlumeFlowsRoundADiscColliderAtEveryBounce) {
    const auto dir = freshFolder("behaviour_collider");
    const std::filesystem::path withDisc = SOURCE / "bench" / "disc_plume_scene.json";
    nlohmann::json open = nlohmann::json::parse(std::ifstream(withDisc));
    open.erase("collider");
    writeText(dir / "open_air.json", open.dump());
    const std::vector<std::string> quick = {"--downsample", "1/4", "--set", "Quality=Standard"};

    const double openAir = shareBesideAndAboveTheDisc(render(dir, dir / "open_air.json", {209}, 480, 270, 8, quick)[0]);
    EXPECT_GT(openAir, 0.2) << "the open-air plume is wide enough to say something";
    for (const char* bounce : {"0", "50", "100"}) {
        std::vector<std::string> options = quick;
        std::string set = "Bounce=";
        set += bounce;
        options.insert(options.end(), {"--set", set});
        const double share = shareBesideAndAboveTheDisc(render(dir, withDisc, {209}, 480, 270, 8, options)[0]);
        EXPECT_GT(share, 1.5 * openAir) << "Bounce " << bounce << ": " << share << " against " << openAir
                                        << " in open air";
    }
}

// ---- No pinholes in dense smoke ----

// Transparent holes (alpha below 0.15 inside a ring above 0.75, see
// transparentHoles) in the built-in scene at 1080p, over its last eight
// frames, where the smoke is densest. Where confinement pushed three times
// harder in bright dye, these frames had 35 holes of up to 29 px (the 60
// frames 74); now the 60 frames have none (bench/smoke_bench holes).
TEST(SmokeBehaviour, DenseSmokeHasNoPinholes) {
    const auto dir = freshFolder("behaviour_holes");
    const std::vector<int64_t> frames = {52, 53, 54, 55, 56, 57, 58, 59};
    const std::vector<FrameImage> images = render(dir, {}, frames, 1920, 1080, 8, {});
    std::size_t count = 0;
    for (std::size_t k = 0; k < images.size(); ++k) {
        EXPECT_GT(alphaSum(images[k]), 50000) << "frame " << frames[k] << " is smoky";
        for (const Hole& h : transparentHoles(images[k])) {
            ++count;
            EXPECT_LE(h.size, 18) << "frame " << frames[k] << ": a hole at (" << h.x << ", " << h.y << ")";
        }
    }
    EXPECT_LE(count, 3u);
}

// ---- A preview keeps the smoke ----

// A ten-second drifting shot: the built-in scene run on to frame 299 in a
// light wind (Wind X 20), stirred by Turbulence 25, at two resolution
// factors; the smoke as summed alpha in pixels of the composition. Where
// confinement acted in clear air the velocity ran away from about frame 150
// and a front swept most of the smoke off, at a frame that depended on the
// output size (from frame 160 to 299: 81 % lost at 1/2, 94 % at 1/4). Now
// each keeps its smoke, and the two end within 12 % of each other.
TEST(SmokeBehaviour, PreviewKeepsTheSmokeOfALongShot) {
    const auto dir = freshFolder("behaviour_preview");
    struct Size {
        const char* factor;
        int32_t w, h;
    };
    double end[2] = {};
    int i = 0;
    for (const Size& size : {Size{"1/2", 960, 540}, Size{"1/4", 480, 270}}) {
        const std::vector<FrameImage> f =
            render(dir, {}, {160, 299}, size.w, size.h, 8,
                   {"--downsample", size.factor, "--set", "Quality=Standard", "--set", "Wind X=20", "--set",
                    "Turbulence/Amount=25"});
        const double scale = (1920.0 * 1080.0) / (double(size.w) * size.h);
        const double at160 = scale * alphaSum(f[0]), at299 = scale * alphaSum(f[1]);
        EXPECT_GT(at160, 100000) << size.factor;
        EXPECT_GT(at299, 0.67 * at160) << size.factor << ": " << at160 << " at frame 160, " << at299 << " at 299";
        end[i++] = at299;
    }
    EXPECT_NEAR(end[0] / end[1], 1.0, 0.12) << end[0] << " at 1/2, " << end[1] << " at 1/4";
}

// ---- Opacity scales the alpha ----

// The built-in scene's frame 59 in float at Opacity 100 and 50: at 50 every
// pixel's four premultiplied channels are exactly half (halving is exact in
// float), dense smoke included, except pixels whose half falls below the
// final alpha cut of 0.001. With Opacity inside the saturating Screen curve,
// dense smoke kept 0.988 of its alpha at 50.
TEST(SmokeBehaviour, HalfOpacityHalvesTheAlpha) {
    const auto dir = freshFolder("behaviour_opacity");
    const FrameImage full = render(dir, {}, {59}, 480, 270, 32, {"--downsample", "1/4"})[0];
    const FrameImage half = render(dir, {}, {59}, 480, 270, 32, {"--downsample", "1/4", "--set", "Opacity=50"})[0];
    std::size_t dense = 0, compared = 0;
    for (int32_t y = 0; y < full.height; ++y) {
        for (int32_t x = 0; x < full.width; ++x) {
            const std::array<float, 4> a = pixelAt(full, x, y), b = pixelAt(half, x, y);
            if (a[0] < 0.002f) continue;
            ++compared;
            dense += a[0] > 0.95f;
            for (int c = 0; c < 4; ++c) ASSERT_EQ(b[c], 0.5f * a[c]) << x << "," << y << " channel " << c;
        }
    }
    EXPECT_GT(dense, 1000u) << "dense smoke to halve";
    EXPECT_GT(compared, 10000u);
}

}  // namespace
}  // namespace zarnet::test
