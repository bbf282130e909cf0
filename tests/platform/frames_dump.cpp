// Drives an effect module through the stand-in over a fixed set of scenes and
// writes every output frame's pixels (rows without padding) to a folder, one
// file per frame. Built for Linux and for Windows: the same program on both
// sides, so the Windows module under Wine and the Linux module can be
// compared file for file.
//
//   frames_dump MODULE FOLDER          the scenes' frames into FOLDER; fails
//                                      at a fully transparent frame, as a
//                                      module that found no device renders
//                                      (every frame of these scenes shows smoke)
//   frames_dump MODULE --transparent   succeeds when every frame renders
//                                      without error and fully transparent
//
// Exit status 0 on success; 1 with one line on stderr naming what failed.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "standin/host.h"

namespace {

using namespace zarnet::standin;

// Parameter IDs (what projects store).
constexpr int ID_SOURCE_LAYER = 2;
constexpr int ID_SOURCE_POINT = 3;
constexpr int ID_TURBULENCE_AMOUNT = 27;
constexpr int ID_WIGGLE = 30;
constexpr int ID_COLLIDER_LAYER = 50;
constexpr int ID_QUALITY = 77;

struct Step {
    int frame;
    Depth depth;
};

struct Failure : std::exception {
    std::string what_;
    explicit Failure(std::string text) : what_(std::move(text)) {}
    const char* what() const noexcept override { return what_.c_str(); }
};

int bits(Depth depth) { return static_cast<int>(depth); }

void writeFrame(const std::string& path, const World& world) {
    std::ofstream out(path, std::ios::binary);
    const std::size_t rowBytes = static_cast<std::size_t>(world.width()) * bytesPerPixel(world.depth());
    for (int y = 0; y < world.height(); ++y)
        out.write(reinterpret_cast<const char*>(world.data() + static_cast<std::size_t>(y) * world.rowbytes()),
                  static_cast<std::streamsize>(rowBytes));
    if (!out) throw Failure("cannot write " + path);
}

bool transparent(const World& world) {
    for (std::uint8_t byte : world.bytes())
        if (byte != 0) return false;
    return true;
}

// A source point crossing the frame under turbulence and wiggle.
void movingSourceScene(EffectInstance& fx) {
    fx.setKeyframe(ID_SOURCE_POINT, 0, ParamValue::point(60, 120));
    fx.setKeyframe(ID_SOURCE_POINT, 12, ParamValue::point(260, 70));
    fx.setValue(ID_TURBULENCE_AMOUNT, ParamValue::number(40));
    fx.setValue(ID_WIGGLE, ParamValue::number(20));
    fx.setValue(ID_QUALITY, ParamValue::number(1));
}

// A source layer (a coloured block) emitting above a collider bar.
void sourceAndColliderScene(EffectInstance& fx) {
    Layer source = Layer::solid(320, 180);
    for (int y = 100; y < 130; ++y)
        for (int x = 130; x < 190; ++x) source.at(x, y) = Argb{1, 0.9f, 0.5f, 0.2f};
    Layer collider = Layer::solid(320, 180);
    for (int y = 40; y < 52; ++y)
        for (int x = 90; x < 230; ++x) collider.at(x, y) = Argb{1, 1, 1, 1};
    fx.setValue(ID_SOURCE_LAYER, ParamValue::layer(fx.addLayer(source)));
    fx.setValue(ID_COLLIDER_LAYER, ParamValue::layer(fx.addLayer(collider)));
    fx.setValue(ID_QUALITY, ParamValue::number(1));
}

struct Scene {
    const char* name;
    HostApp app;
    void (*build)(EffectInstance&);
    std::vector<Step> steps;
};

std::vector<Step> inOrderThenBack() {
    std::vector<Step> steps;
    // Frames in order at every depth, then a jump back that restores a kept state.
    for (int frame = 0; frame <= 12; ++frame) steps.push_back({frame, Depth(8 << (frame % 3))});
    steps.push_back({4, Depth::Bits16});
    steps.push_back({12, Depth::Bits32});
    steps.push_back({9, Depth::Bits8});
    return steps;
}

std::vector<Scene> scenes() {
    return {
        {"moving_source", HostApp::AfterEffects, movingSourceScene, inOrderThenBack()},
        {"source_collider", HostApp::AfterEffects, sourceAndColliderScene, inOrderThenBack()},
        {"premiere", HostApp::PremierePro, movingSourceScene,
         {{0, Depth::Bits8}, {1, Depth::Bits16}, {2, Depth::Bits32}, {5, Depth::Bits8}, {3, Depth::Bits32}}},
    };
}

void expectClean(const Host& host, const std::string& what) {
    if (!host.violations().empty()) throw Failure(what + ": host violation: " + host.violations().front());
}

void run(const std::string& modulePath, const std::string& folder, bool expectTransparent) {
    if (!expectTransparent) std::filesystem::create_directories(folder);
    for (const Scene& scene : scenes()) {
        HostOptions options;
        options.app = scene.app;
        Host host(modulePath, options);
        if (const PF_Err err = host.globalSetup().err) throw Failure("global set-up failed: " + std::to_string(err));
        if (const PF_Err err = host.paramsSetup().err) throw Failure("parameter set-up failed: " + std::to_string(err));
        {
            EffectInstance fx = host.createInstance();
            scene.build(fx);
            for (std::size_t i = 0; i < scene.steps.size(); ++i) {
                const Step& step = scene.steps[i];
                const std::string name = std::string(scene.name) + "_" + std::to_string(i) + "_frame" +
                                         std::to_string(step.frame) + "_" + std::to_string(bits(step.depth)) + "bit";
                const FrameResult result = fx.renderFrame({.frame = double(step.frame), .depth = step.depth});
                if (result.preRenderErr || result.renderErr || !result.rendered)
                    throw Failure(name + ": the render failed (pre-render " + std::to_string(result.preRenderErr) +
                                  ", render " + std::to_string(result.renderErr) + ")");
                if (expectTransparent) {
                    if (!transparent(result.output)) throw Failure(name + ": not transparent");
                } else {
                    if (transparent(result.output))
                        throw Failure(name + ": transparent, as frames are when the module found no device");
                    writeFrame(folder + "/" + name + ".raw", result.output);
                }
            }
        }
        if (const PF_Err err = host.globalSetdown().err) throw Failure("global set-down failed: " + std::to_string(err));
        expectClean(host, scene.name);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MODULE FOLDER|--transparent\n", argv[0]);
        return 2;
    }
    const std::string second = argv[2];
    try {
        run(argv[1], second, second == "--transparent");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "frames_dump: %s\n", e.what());
        return 1;
    }
    return 0;
}
