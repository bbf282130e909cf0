// How the smoke behaves, measured on the effect's frames, with the figures a
// viewer would notice:
//   collider  the share of a plume's smoke (summed alpha) above a 300 px
//             disc's lowest row and more than 100 px beside the disc's
//             column, frame 209 at half resolution, at Bounce 0, 50 and 100
//             and without the collider (bench/disc_plume_scene.json);
//   holes     transparent holes (alpha below 0.15 inside a ring above 0.75)
//             in the built-in scene's 60 frames at 1080p;
//   preview   a ten-second drifting shot's smoke (summed alpha) at half and
//             at full resolution, frames 140, 160, 200, 250 and 299: the
//             built-in scene run on in a light wind (Wind X 20), stirred by
//             Turbulence 25;
//   opacity   the built-in scene's frame 59 at Opacity 100, 50 and 25 (float
//             frames): the densest alpha and the summed alpha.
// Run by hand: build/bench/smoke_bench [--plugin MODULE] [MEASURE ...]
// (default every measure, with the module built here).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/frame_measures.h"
#include "render/cli/render_error.h"
#include "render/params/param_settings.h"
#include "render/scene/builtin_scene.h"
#include "render/scene/image_read.h"
#include "render/scene/scene.h"
#include "render/session/effect_session.h"

namespace {

using namespace zarnet;

std::filesystem::path plugin = ZARNET_EFFECT_MODULE;

// The scene's frames at that resolution and depth, with the settings given
// on top of its own; the collider is left out when asked.
std::vector<FrameImage> render(const Scene& scene, const FrameList& frames, Ratio downsample, int32_t depth,
                               const std::vector<std::string>& sets, bool withCollider = true) {
    const int32_t width = scene.width.value_or(1920), height = scene.height.value_or(1080);
    auto session = openEffect(plugin, HostKind::afterEffects, scene.fps.value_or(FrameRate{}));
    setComposition(*session, width, height);
    if (scene.collider && withCollider)
        setColliderLayer(*session, readImageFile(scene.collider->image, "collider image"), *scene.collider);
    applyParams(*session, resolveParams(session->table, scene.params, sets, {double(width), double(height)}));
    std::vector<FrameImage> out(frames.size());
    renderEffectFrames(*session, frames, depth, downsample, 1,
                       [&](std::size_t i, const std::function<FrameImage()>& frame) { out[i] = frame(); });
    return out;
}

void collider() {
    const Scene scene = loadSceneFile(ZARNET_SOURCE_DIR "/bench/disc_plume_scene.json");
    // At half resolution: the disc's lowest row 285, its column x = 405-555.
    const PixelRect left{0, 0, 405 - 50, 285}, right{555 + 50, 0, 960, 285};
    std::printf("collider: smoke above a 300 px disc's lowest row, more than 100 px beside it, frame 209 at 1/2\n");
    std::printf("%-22s %10s\n", "", "share");
    const auto row = [&](const char* what, const std::vector<std::string>& sets, bool withCollider) {
        const FrameImage f = render(scene, {209}, {1, 2}, 8, sets, withCollider)[0];
        const double all = alphaSum(f);
        const double share = all > 0 ? (alphaSumIn(f, left) + alphaSumIn(f, right)) / all : 0;
        std::printf("%-22s %9.1f %%\n", what, 100 * share);
    };
    row("Bounce 0", {"Bounce=0"}, true);
    row("Bounce 50", {"Bounce=50"}, true);
    row("Bounce 100", {"Bounce=100"}, true);
    row("without the collider", {}, false);
}

void holes() {
    const std::vector<FrameImage> frames = render(builtinScene(), frameRange(0, 59), {1, 1}, 8, {});
    int framesWithHoles = 0, count = 0, largest = 0;
    std::string last;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const std::vector<Hole> found = transparentHoles(frames[k]);
        framesWithHoles += !found.empty();
        count += int(found.size());
        for (const Hole& h : found) {
            largest = std::max(largest, h.size);
            if (k + 1 == frames.size()) {
                char text[64];
                std::snprintf(text, sizeof text, " %d px at (%d, %d)", h.size, h.x, h.y);
                last += text;
            }
        }
    }
    std::printf("holes: built-in scene, 60 frames at 1920 x 1080\n");
    std::printf("  %d holes in %d frames, the largest %d px; frame 59:%s\n", count, framesWithHoles, largest,
                last.empty() ? " none" : last.c_str());
}

void preview() {
    const std::vector<std::string> drift = {"Wind X=20", "Turbulence/Amount=25"};
    std::printf("preview: drifting shot, summed alpha in full-resolution pixels\n");
    std::printf("%-6s %14s %14s %8s\n", "frame", "half", "full", "ratio");
    const FrameList at = {140, 160, 200, 250, 299};
    const std::vector<FrameImage> half = render(builtinScene(), at, {1, 2}, 8, drift);
    const std::vector<FrameImage> full = render(builtinScene(), at, {1, 1}, 8, drift);
    for (std::size_t i = 0; i < at.size(); ++i) {
        const double h = 4 * alphaSum(half[i]), f = alphaSum(full[i]);
        std::printf("%-6lld %14.0f %14.0f %8.3f\n", static_cast<long long>(at[i]), h, f, f > 0 ? h / f : 0.0);
    }
}

void opacity() {
    std::printf("opacity: built-in scene, frame 59, float frames\n");
    std::printf("%-12s %12s %14s\n", "Opacity", "densest", "summed alpha");
    for (const char* value : {"100", "50", "25"}) {
        const FrameImage f = render(builtinScene(), {59}, {1, 1}, 32, {"Opacity=" + std::string(value)})[0];
        float densest = 0;
        for (int32_t y = 0; y < f.height; ++y)
            for (int32_t x = 0; x < f.width; ++x) densest = std::max(densest, pixelAt(f, x, y)[0]);
        std::printf("%-12s %12.4f %14.0f\n", value, densest, alphaSum(f));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> measures;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plugin") == 0 && i + 1 < argc) plugin = argv[++i];
        else measures.emplace_back(argv[i]);
    }
    if (measures.empty()) measures = {"collider", "holes", "preview", "opacity"};
    try {
        for (const std::string& m : measures) {
            if (m == "collider") collider();
            else if (m == "holes") holes();
            else if (m == "preview") preview();
            else if (m == "opacity") opacity();
            else {
                std::fprintf(stderr, "smoke_bench: no measure %s (collider, holes, preview, opacity)\n", m.c_str());
                return 2;
            }
            std::printf("\n");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "smoke_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
