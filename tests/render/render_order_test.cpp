// Frames rendered in any order equal the same frame rendered alone in a fresh
// process: in order, backwards and shuffled, in 8 and 32 bits, with a moving
// emitter, turbulence, cell life, a source layer and a collider. The solver
// goes on from the frame before or from a kept copy; not a byte may differ.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "render/output/frame_encode.h"
#include "tests/render/output_files.h"
#include "tests/render/program_run.h"
#include "tests/render/test_layers.h"

namespace zarnet::test {
namespace {

constexpr int32_t W = 64;
constexpr int32_t H = 36;
constexpr int32_t LAST = 4;  // frames 0-4: a kept copy after step 3, then one step on

// Everything that carries state between steps is on.
constexpr const char* SCENE = R"({
  "width": 64, "height": 36,
  "parameters": {
    "Quality": "Standard",
    "Source Point": {"keyframes": [{"frame": 0, "value": [16, 26]}, {"frame": 4, "value": [40, 14]}]},
    "Enable Second Source": true,
    "Source Point 2": {"keyframes": [{"frame": 0, "value": [50, 30]}, {"frame": 4, "value": [30, 20]}]},
    "Emit Radius": 100, "Intensity": 200, "Force": 150,
    "Turbulence/Amount": 60, "Cell Life": 3, "Wiggle": 30, "Bloom Intensity": 40
  },
  "source": {"image": "blob.png", "position": [24, 20]},
  "collider": {"image": "bar.png", "position": [44, 10]}
})";

std::vector<uint8_t> frameBytes(const std::filesystem::path& out, int32_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.raw", frame);
    return fileBytes(out / name);
}

void render(const std::filesystem::path& dir, int32_t depth, const std::string& frames, const std::string& out) {
    const ProgramResult r = runRender({"scene.json", "--quiet", "--format", "raw", "--depth", std::to_string(depth),
                                       "--frames", frames, "--out", out},
                                      dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

struct OrderCase {
    int32_t depth;
    std::vector<int32_t> alone;       // frames rendered alone, each in a process of its own
    std::vector<std::string> orders;  // lists of those frames, each in one process
};

class RenderOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(RenderOrder, EveryOrderGivesTheFramesRenderedAlone) {
    const OrderCase& c = GetParam();
    const auto dir = freshFolder("order_" + std::to_string(c.depth));
    writeText(dir / "scene.json", SCENE);
    writeBlobAndBar(dir);

    std::map<int32_t, std::vector<uint8_t>> alone;
    for (const int32_t k : c.alone) {
        const std::string out = "alone_" + std::to_string(k);
        render(dir, c.depth, std::to_string(k), out);
        alone[k] = frameBytes(dir / out, k);
        ASSERT_EQ(alone[k].size(), std::size_t(W) * H * c.depth / 2);
    }
    ASSERT_NE(alone.at(LAST), alone.at(LAST - 1)) << "the frames differ, so a wrong start would show";

    for (const std::string& order : c.orders) {
        const std::string out = "order_" + order;
        render(dir, c.depth, order, out);
        for (const auto& [k, bytes] : alone)
            EXPECT_TRUE(frameBytes(dir / out, k) == bytes) << "frame " << k << " of " << order;
    }
}

// 8 bits: on from the frame before, backwards (a copy, then from zero) and
// shuffled (each kind of start). 32 bits shades the same states: one order
// that goes on, jumps ahead past a copy and lands on one.
INSTANTIATE_TEST_SUITE_P(Depths, RenderOrder,
                         ::testing::Values(OrderCase{8, {0, 1, 2, 3, 4}, {"0-4", "4,3,2,1,0", "3,0,4,1,2"}},
                                           OrderCase{32, {0, 1, 3, 4}, {"0,1,4,3"}}),
                         [](const auto& info) { return std::to_string(info.param.depth) + "bit"; });

}  // namespace
}  // namespace zarnet::test
