// Prints how long the module's smart pre-render takes at frame 300 with
// Animated Controls "Act From Their Time On", through the host stand-in:
// with every control constant and with five simulation controls keyframed,
// beside the same keys with "Shape Whole History", which samples nothing.
// Pre-render samples each such control at every frame up to the one asked
// for, so this is the figure to watch as the frame number grows.
//
//   pre_render_bench [frame]   (default 300)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "standin/host.h"

namespace {

using Clock = std::chrono::steady_clock;
using zarnet::standin::EffectInstance;
using zarnet::standin::ParamValue;

constexpr int ID_FORCE = 11, ID_INTENSITY = 12, ID_WIND_X = 22, ID_BUOYANCY = 24, ID_COLOR = 56;
constexpr int ID_QUALITY = 77, ID_ANIMATED_CONTROLS = 78;
constexpr int WHOLE_HISTORY = 1, FROM_THEIR_TIME = 2;
constexpr int RUNS = 15;

struct Scene {
    const char* name;
    int animatedControls;
    std::function<void(EffectInstance&, double last)> keys;
};

void fiveKeyed(EffectInstance& fx, double last) {
    fx.setKeyframe(ID_INTENSITY, 0, ParamValue::number(160));
    fx.setKeyframe(ID_INTENSITY, last, ParamValue::number(20));
    fx.setKeyframe(ID_FORCE, 0, ParamValue::number(20));
    fx.setKeyframe(ID_FORCE, last, ParamValue::number(200));
    fx.setKeyframe(ID_BUOYANCY, 0, ParamValue::number(10));
    fx.setKeyframe(ID_BUOYANCY, last, ParamValue::number(90));
    fx.setKeyframe(ID_WIND_X, 0, ParamValue::number(-50));
    fx.setKeyframe(ID_WIND_X, last, ParamValue::number(50));
    fx.setKeyframe(ID_COLOR, 0, ParamValue::color(255, 0, 0));
    fx.setKeyframe(ID_COLOR, last, ParamValue::color(0, 0, 255));
}

}  // namespace

int main(int argc, char** argv) {
    const double frame = argc > 1 ? std::atof(argv[1]) : 300;
    zarnet::standin::Host host(ZARNET_MODULE_PATH);
    host.globalSetup();
    host.paramsSetup();
    const Scene scenes[] = {
        {"every control constant", FROM_THEIR_TIME, [](EffectInstance&, double) {}},
        {"five controls keyframed", FROM_THEIR_TIME, fiveKeyed},
        {"five keyframed, choice 1", WHOLE_HISTORY, fiveKeyed},  // no sampling: the baseline
    };
    std::printf("Smart pre-render at frame %g, Animated Controls: Act From Their Time On (choice 2)\n"
                "unless named, 480 x 270, %d runs\n",
                frame, RUNS);
    std::printf("%-26s %10s %10s %12s\n", "scene", "median ms", "min ms", "checkouts");
    for (const Scene& scene : scenes) {
        EffectInstance fx = host.createInstance();
        fx.setInputLayer(zarnet::standin::Layer::solid(480, 270));
        fx.setValue(ID_QUALITY, ParamValue::number(1));
        fx.setValue(ID_ANIMATED_CONTROLS, ParamValue::number(scene.animatedControls));
        scene.keys(fx, frame);
        std::vector<double> ms;
        std::size_t checkouts = 0;
        for (int run = 0; run < RUNS; ++run) {
            const auto start = Clock::now();
            const auto result = fx.preRenderOnly({.frame = frame});
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (result.preRenderErr != PF_Err_NONE) {
                std::fprintf(stderr, "pre-render failed with %d\n", int(result.preRenderErr));
                return 1;
            }
            checkouts = result.paramCheckouts.size();
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-26s %10.2f %10.2f %12zu\n", scene.name, ms[ms.size() / 2], ms.front(), checkouts);
    }
    host.globalSetdown();
    return host.violations().empty() ? 0 : 1;
}
