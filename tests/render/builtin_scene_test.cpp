// The built-in scene scales with the composition, and a scene whose source
// never enters the composition is said once.

#include <gtest/gtest.h>

#include "render/scene/builtin_scene.h"
#include "render/params/emitter_check.h"
#include "render/params/param_settings.h"
#include "standin/host.h"
#include "tests/render/output_files.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

TEST(BuiltinScene, ASmallCompositionShowsTheSameSweep) {
    const auto dir = freshFolder("builtin_small");
    const ProgramResult r = runRender({"--width", "480", "--height", "270", "--frames", "0-1", "--format", "raw",
                                       "--set", "77=Standard", "--quiet"},
                                      dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* name : {"frame_0000.raw", "frame_0001.raw"}) {
        const AlphaStats stats = alphaStats(rawFrame(dir / "out" / name, 480, 270, 8));
        EXPECT_GT(stats.coveredPixels, 20) << name;
        // The sweep starts at 18.75 % of the width, left of the centre.
        EXPECT_LT(stats.centroidX, 240) << name;
    }
}

struct EmitterCase {
    const char* name;
    std::vector<std::string> sets;
    int32_t width, height;
    bool hasSourceLayer;
    bool warned;
};

TEST(BuiltinScene, AnEmitterOutsideTheCompositionAtEveryFrameIsFound) {
    standin::Host host(ZARNET_EFFECT_MODULE);
    ASSERT_EQ(host.globalSetup().err, PF_Err_NONE);
    ASSERT_EQ(host.paramsSetup().err, PF_Err_NONE);
    const ParamTable table = paramTableFromDeclared(host.params());

    // The built-in scene's keys at 1920 x 1080, in pixels, shrunk to 480 x 270: every key lies below it.
    const std::vector<ParamEntry> pixelSweep = {
        {"Source Point", {{0, "360,820"}, {30, "960,520"}, {59, "1560,760"}}, true, "sweep"}};
    const auto check = [&](const std::vector<ParamEntry>& scene, const std::vector<std::string>& sets, int32_t w,
                           int32_t h, bool layer) {
        const auto settings = resolveParams(table, scene, sets, {double(w), double(h)});
        return emitterOutsideWarning(table, settings, frameRange(0, 59), w, h, layer).has_value();
    };
    EXPECT_TRUE(check(pixelSweep, {}, 480, 270, false));
    EXPECT_FALSE(check(pixelSweep, {}, 1920, 1080, false));
    EXPECT_FALSE(check(pixelSweep, {}, 480, 270, true)) << "a source layer emits anyway";
    EXPECT_FALSE(check(builtinScene().params, {}, 480, 270, false));
    EXPECT_FALSE(check({}, {}, 480, 270, false)) << "the default point is the centre";
    EXPECT_TRUE(check({}, {"Source Point=-1,100"}, 480, 270, false));
    EXPECT_FALSE(check({}, {"Source Point=-1,100", "Enable Second Source=on"}, 480, 270, false))
        << "the second source's default lies inside";
    EXPECT_TRUE(check({}, {"Source Point=-1,100", "Source Point 2=500,0", "Enable Second Source=on"}, 480, 270, false));
    // A path that crosses the composition between keys outside it on either side.
    const std::vector<ParamEntry> crossing = {{"Source Point", {{0, "-100,100"}, {59, "600,100"}}, true, "cross"}};
    EXPECT_FALSE(check(crossing, {}, 480, 270, false));
}

TEST(BuiltinScene, TheWarningIsSaidOnce) {
    const auto dir = freshFolder("emitter_outside");
    std::filesystem::create_directories(dir / "vendors");  // no device: the frames are quick and transparent
    const ProgramResult r = runRender({"--width", "32", "--height", "18", "--frames", "0-2", "--set",
                                       "Source Point=100,100", "--quiet", "--allow-no-device"},
                                      dir, {"OCL_ICD_VENDORS=" + (dir / "vendors").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.rfind("zarnet-render: warning: the source point lies outside the 32 x 18 composition", 0), 0u)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
}  // namespace zarnet::test
