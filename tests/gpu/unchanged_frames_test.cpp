// What the collider's wall, the confinement's dye gate and Opacity's place
// after the alpha curve leave alone stays the same to the byte: frames of the
// program beside frames of the program with that one behaviour written as it
// was before (the lines below, put back in place of the current ones):
// without a collider, and in one-way mode (a source layer with a collider),
// where the projection sees no obstacle; at Vorticity 0; at Opacity 100.
// A case where the behaviour acts shows that the old lines are in effect.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "gpu/cl_library.h"
#include "gpu/shade.h"
#include "gpu/simulate.h"
#include "gpu/solver_context.h"
#include "host/default_settings.h"
#include "kernels/program_sections.h"
#include "pipeline/emitter_path.h"
#include "pipeline/render_plan.h"

namespace zarnet::test {
namespace {

constexpr int32_t WIDTH = 480;
constexpr int32_t HEIGHT = 270;
constexpr int32_t STEPS = 40;

// Lines of a program section as they are now, and as they were.
struct Earlier {
    int section;  // index into PROGRAM_SECTIONS
    const char* now;
    const char* before;
};

// The wall value and the gradient's neighbour pressure of 5_projection.cl.
const std::vector<Earlier> WALL_BEFORE = {
    {4, "    return neighbour * (1.0f - solid) + (-(1.0f + bounce) * own) * solid;\n",
     "    return neighbour * (1.0f - solid) + (-bounce * own) * solid;\n"},
    {4,
     "    float pR = pres[IDX(x + 1, y)], pL = pres[IDX(x - 1, y)];\n"
     "    float pU = pres[IDX(x, y + 1)], pD = pres[IDX(x, y - 1)];\n"
     "    if (hasCollider) {\n"
     "        /* A solid neighbour mirrors the cell's own pressure, as in the\n"
     "           relaxation: the 0 a solid cell stores is no pressure of the flow,\n"
     "           and a jump to it would kick every cell beside the obstacle. */\n"
     "        float pC = pres[idx];\n"
     "        pR = mirroredPressure(pR, solidAt(collider, 1, x + 1, y), pC);\n"
     "        pL = mirroredPressure(pL, solidAt(collider, 1, x - 1, y), pC);\n"
     "        pU = mirroredPressure(pU, solidAt(collider, 1, x, y + 1), pC);\n"
     "        pD = mirroredPressure(pD, solidAt(collider, 1, x, y - 1), pC);\n"
     "    }\n"
     "    v.x -= 0.5f * (pR - pL);\n"
     "    v.y -= 0.5f * (pU - pD);\n",
     "    v.x -= 0.5f * (pres[IDX(x + 1, y)] - pres[IDX(x - 1, y)]);\n"
     "    v.y -= 0.5f * (pres[IDX(x, y + 1)] - pres[IDX(x, y - 1)]);\n"}};

// The confinement strength of 6_vorticity.cl, boosted up to three times in bright dye.
const std::vector<Earlier> CONFINEMENT_BEFORE = {
    {5, "    if (d.x + d.y + d.z == 0.0f) vs = 0.0f;\n",
     "    float dens = d.x + d.y + d.z;\n"
     "    vs *= 1.0f + clamp(dens * 2.0f, 0.0f, 2.0f);\n"}};

// Opacity inside the alpha curve of 9_render.cl.
const std::vector<Earlier> OPACITY_BEFORE = {
    {8, "        float8 a = blendAlpha8(blendMode, fmax(d.a, 0.0f) * colorGate) * opacity;\n",
     "        float8 a = blendAlpha8(blendMode, fmax(d.a, 0.0f) * opacity * colorGate);\n"}};

// The program's sections with the earlier lines in place; a line not found
// fails the test, for then the comparison would say nothing.
struct EarlierProgram {
    std::vector<std::string> texts;
    std::vector<const char*> sections;
    std::vector<std::size_t> lengths;

    explicit EarlierProgram(const std::vector<Earlier>& changes) {
        for (int k = 0; k < PROGRAM_SECTION_COUNT; ++k) texts.emplace_back(PROGRAM_SECTIONS[k], PROGRAM_SECTION_LENGTHS[k]);
        for (const Earlier& c : changes) {
            std::string& text = texts[std::size_t(c.section)];
            const std::size_t at = text.find(c.now);
            EXPECT_NE(at, std::string::npos) << "section " << c.section + 1 << " no longer holds:\n" << c.now;
            if (at == std::string::npos) continue;
            EXPECT_EQ(text.find(c.now, at + 1), std::string::npos) << "twice in section " << c.section + 1;
            text.replace(at, std::string(c.now).size(), c.before);
        }
        for (const std::string& t : texts) {
            sections.push_back(t.data());
            lengths.push_back(t.size());
        }
    }
    ClProgramSource source() const { return {sections.data(), lengths.data(), int(sections.size())}; }
};

// A source sweeping the lower half, a solid disc above its path and, for
// one-way mode, an emitting block of a source layer.
std::vector<float> sweep() {
    std::vector<float> path;
    for (int32_t i = 0; i < STEPS; ++i) {
        const float u = float(i) / float(STEPS - 1);
        path.push_back(gridNormalise((0.2f + 0.6f * u) * WIDTH, WIDTH));
        path.push_back(gridNormalise((0.8f - 0.2f * u) * HEIGHT, HEIGHT));
    }
    return path;
}

void uploadMaps(SolverContext& ctx) {
    const int32_t n = ctx.gridN;
    std::vector<float> collider(std::size_t(n) * n, 0.0f);
    std::vector<float> edge(std::size_t(n) * n * 4, 0.0f), colour(std::size_t(n) * n * 4, 0.6f);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            const float dx = x + 0.5f - n * 0.5f, dy = y + 0.5f - n * 0.45f;
            if (dx * dx + dy * dy < 20.0f * 20.0f) collider[std::size_t(y) * n + x] = 1.0f;
            if (x >= 150 && x < 190 && y >= 230 && y < 245) {
                edge[4 * (std::size_t(y) * n + x)] = 0.8f;
                edge[4 * (std::size_t(y) * n + x) + 2] = -1.0f;
            }
        }
    ASSERT_EQ(ctx.uploadColliderMap(collider.data()), CL_SUCCESS);
    ASSERT_EQ(ctx.uploadEdgeMap(edge.data()), CL_SUCCESS);
    ASSERT_EQ(ctx.uploadColorMap(colour.data()), CL_SUCCESS);
}

// The float frame (alpha, red, green, blue per pixel) after STEPS steps.
std::vector<float> frameOf(const ClProgramSource& program, const SimSettings& s) {
    SolverContext ctx;
    EXPECT_TRUE(ctx.initializeWith(program, OPENCL_LIBRARY)) << ctx.buildLog;
    if (!ctx.ready) return {};
    uploadMaps(ctx);
    SimHistory history;
    const std::vector<float> path = sweep();
    EXPECT_EQ(simulate(ctx, history, STEPS - 1, s.simSpeed * FRAME_DURATION, s, path.data(), nullptr, STEPS),
              CL_SUCCESS);
    std::vector<float> frame(std::size_t(WIDTH) * HEIGHT * 4, 0.0f);
    EXPECT_EQ(renderToOutput(ctx, frame.data(), WIDTH, HEIGHT, WIDTH * 16, 16, s), CL_SUCCESS);
    ctx.release();
    return frame;
}

struct Case {
    const char* name;
    const std::vector<Earlier>* before;
    void (*set)(SimSettings&);
    bool same;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UnchangedFrames : public ::testing::TestWithParam<Case> {};

TEST_P(UnchangedFrames, AgainstTheEarlierLines) {
    const Case& c = GetParam();
    SimSettings s = defaultSimSettings(WIDTH, HEIGHT);
    s.quality = 1;
    s.intensity = 2.0f;
    s.turb_strength = 0.3f;
    c.set(s);
    const EarlierProgram earlier(*c.before);
    const std::vector<float> want = frameOf(earlier.source(), s);
    const std::vector<float> got = frameOf(productProgram(), s);
    ASSERT_EQ(got.size(), want.size());
    std::size_t covered = 0, differ = 0;
    for (std::size_t k = 0; k < got.size(); k += 4) covered += got[k] > 0.1f;
    for (std::size_t k = 0; k < got.size(); ++k) differ += std::memcmp(&got[k], &want[k], sizeof(float)) != 0;
    EXPECT_GT(covered, got.size() / 4 / 50) << "smoke enough to say something";
    if (c.same) EXPECT_EQ(differ, 0u) << "channels that differ";
    else EXPECT_GT(differ, got.size() / 1000) << "channels that differ";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnchangedFrames,
    ::testing::Values(
        Case{"NoCollider", &WALL_BEFORE, [](SimSettings&) {}, true},
        Case{"OneWayCollider", &WALL_BEFORE,
             [](SimSettings& s) {
                 s.hasCollider = true;
                 s.hasSourceLayer = true;
             },
             true},
        Case{"ColliderChanges", &WALL_BEFORE, [](SimSettings& s) { s.hasCollider = true; }, false},
        Case{"VorticityZero", &CONFINEMENT_BEFORE,
             [](SimSettings& s) {
                 s.vorticity = 0.0f;
                 s.hasCollider = true;
             },
             true},
        Case{"VorticityChanges", &CONFINEMENT_BEFORE, [](SimSettings&) {}, false},
        Case{"OpacityFull", &OPACITY_BEFORE,
             [](SimSettings& s) {
                 s.opacity = 1.0f;
                 s.hasCollider = true;
             },
             true},
        Case{"HalfOpacityChanges", &OPACITY_BEFORE, [](SimSettings& s) { s.opacity = 0.5f; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarnet::test
