// Pure pieces of pre-render and smart render: frame numbers, emitter paths,
// their hash and the cache identity, parameter conversions and the choices
// made from the resolution factor.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>

#include "pipeline/emitter_path.h"
#include "pipeline/frame_render.h"
#include "pipeline/frame_time.h"
#include "pipeline/param_positions.h"
#include "pipeline/param_snapshot.h"
#include "pipeline/plan_memory.h"
#include "pipeline/pre_render.h"

namespace zarnet {
namespace {

// Table-driven checks of host-side functions, comparing their results for literal inputs with
// worked values. The snapshot tests find a table row by position, fill the one union member of a
// PF_ParamDef that the control's kind uses, and let applySnapshotRow convert it into a zeroed
// SimSettings. The cache tests start from a freshly allocated plan each time, so edits to its
// paths or settings do not carry over.
struct FrameIndexCase {
    int32_t time, step;
    std::optional<int32_t> expected;
};

TEST(FrameIndex, TruncatesTowardZeroAndRefusesTimesThatNameNoFrame) {
    // Floor division would differ below zero: -250 / 100 is -2 here, not -3, and -50 / 100 is 0. A
    // negative step is accepted. Refused are a zero step and INT32_MIN / -1, whose quotient
    // 2147483648 does not fit in int32_t.
    const FrameIndexCase cases[] = {
        {0, 100, 0},       {100, 100, 1},     {199, 100, 1},          {200, 100, 2},
        {-100, 100, -1},   {-250, 100, -2},   {-50, 100, 0},          {300, -100, -3},
        {12, 0, std::nullopt},                {INT32_MIN, -1, std::nullopt},
        {INT32_MAX, 1, INT32_MAX},
    };
    for (const FrameIndexCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " / " << c.step);
        EXPECT_EQ(frameIndexAt(c.time, c.step), c.expected);
    }
}

TEST(PathHash, IsFnv1aOverWholeWords) {
    const float centre[] = {0.5f, 0.5f};
    // Each float's 32 bits are XORed in at once, then multiplied by 16777619. Starting from
    // 2166136261, the first 0.5f (0x3F000000) gives 0x0C0C5D1F and the second gives 0x7B7697CD.
    // Hashing byte by byte would give another value.
    EXPECT_EQ(pathHash(centre, 1), 0x7B7697CDu);
    // With no points the hash stays at its starting value, and a null path is accepted.
    EXPECT_EQ(pathHash(nullptr, 0), 2166136261u);
    const float two[] = {0.5f, 0.5f, 0.25f, 0.5f};
    const float swapped[] = {0.25f, 0.5f, 0.5f, 0.5f};
    // The same two points in the other order must hash differently, as a path is a sequence.
    EXPECT_NE(pathHash(two, 2), pathHash(swapped, 2));
}

TEST(PathNormalisation, MapsTheFrameOntoTheMiddleCellsAndDefaultsAnEmptyLayer) {
    EXPECT_FLOAT_EQ(gridNormalise(960, 1920), 0.5f);
    EXPECT_FLOAT_EQ(gridNormalise(0, 1920), COMP_FRAC_START);
    EXPECT_FLOAT_EQ(gridNormalise(1080, 1080), COMP_FRAC_START + COMP_FRAC_RANGE);
    // A zero width and a negative height both count as empty.
    const PathExtent empty = pathExtent(0, -3);
    EXPECT_EQ(empty.width, 1920.0f);
    EXPECT_EQ(empty.height, 1080.0f);
    const PathExtent layer = pathExtent(320, 180);
    EXPECT_EQ(layer.width, 320.0f);
    EXPECT_EQ(layer.height, 180.0f);
}

class CacheIdentityTest : public testing::Test {
protected:
    void SetUp() override {
        plan.reset(allocatePlan());
        plan->frameIndex = 1;
        plan->pathLen = 2;
        plan->path1 = allocatePath(2);
        plan->path2 = allocatePath(2);
        // pathLen counts points of two floats each, so two points fill indices 0 to 3.
        for (int k = 0; k < 4; ++k) plan->path1[k] = plan->path2[k] = 0.5f;
    }
    PlanPtr plan;
};

TEST_F(CacheIdentityTest, SecondPathCountsOnlyWhileTheSecondSourceIsEnabled) {
    CacheIdentity off = cacheIdentity(*plan);
    EXPECT_TRUE(off.hasPath1Hash);
    EXPECT_FALSE(off.hasPath2Hash);
    // Moves the second point's x while the second source is off; the identity must still carry no
    // hash for that path.
    plan->path2[2] = 0.75f;
    EXPECT_FALSE(cacheIdentity(*plan).hasPath2Hash);

    plan->settings.enablePoint2 = true;
    const CacheIdentity moved = cacheIdentity(*plan);
    EXPECT_TRUE(moved.hasPath2Hash);
    // Moving the point back must change the second hash alone, so the two paths are hashed
    // separately.
    plan->path2[2] = 0.5f;
    const CacheIdentity still = cacheIdentity(*plan);
    EXPECT_NE(moved.path2Hash, still.path2Hash);
    EXPECT_EQ(moved.path1Hash, still.path1Hash);
}

TEST_F(CacheIdentityTest, NoPathMeansNoHash) {
    // The arrays stay allocated, so the length decides, not the pointers.
    plan->pathLen = 0;
    plan->settings.enablePoint2 = true;
    const CacheIdentity identity = cacheIdentity(*plan);
    EXPECT_FALSE(identity.hasPath1Hash);
    EXPECT_FALSE(identity.hasPath2Hash);
    EXPECT_EQ(identity.frameIndex, 1);
}

const SnapshotRow& rowAt(int32_t position) {
    for (const SnapshotRow& row : snapshotTable())
        if (row.position == position) return row;
    // A position without a row throws, which fails the calling test instead of checking some other
    // control.
    throw std::invalid_argument("no snapshot row");
}

PF_ParamDef sliderDef(double value) {
    PF_ParamDef def{};
    def.u.fs_d.value = value;
    return def;
}

struct SliderCase {
    int32_t position;
    double value;
    float SimSettings::*field;
    float expected;
};

TEST(ParamSnapshot, SliderConversions) {
    // Launch speed is a percentage that is squared above 100: 150 gives 1.5 * 1.5 = 2.25, but 50
    // gives 0.5, not 0.25. Dissipation is scaled by 0.02, so 3 gives 0.06. Radius, simulation
    // speed and gravity are divided by 100, keeping the sign; the others pass through unchanged.
    const SliderCase cases[] = {
        {POS_LAUNCH_SPEED, 150, &SimSettings::launchSpeed, 2.25f},
        {POS_LAUNCH_SPEED, 100, &SimSettings::launchSpeed, 1.0f},
        {POS_LAUNCH_SPEED, 50, &SimSettings::launchSpeed, 0.5f},
        {POS_VORTICITY, 10, &SimSettings::vorticity, 10.0f},
        {POS_DISSIPATION, 3, &SimSettings::dissipation, 0.06f},
        {POS_EMIT_RADIUS, 30, &SimSettings::emitRadius, 0.3f},
        {POS_SIM_SPEED, 10, &SimSettings::simSpeed, 0.1f},
        {POS_FORCE, 60, &SimSettings::force, 60.0f},
        {POS_GRADIENT_PERIOD, 1.5, &SimSettings::gradientPeriod, 1.5f},
        {POS_GRAVITY, -5, &SimSettings::gravity, -0.05f},
    };
    for (const SliderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " value " << c.value);
        SimSettings settings{};
        applySnapshotRow(rowAt(c.position), sliderDef(c.value), settings);
        EXPECT_FLOAT_EQ(settings.*c.field, c.expected);
    }
}

TEST(ParamSnapshot, PointsAnglesColoursCheckboxesAndPopups) {
    SimSettings settings{};
    PF_ParamDef def{};
    def.u.td.x_value = 960 << 16;
    // Points are 16.16 fixed point: 1 << 15 is half of 65536, so y reads 540.5. The angle below
    // uses the same format in whole degrees.
    def.u.td.y_value = (540 << 16) + (1 << 15);
    applySnapshotRow(rowAt(POS_SOURCE_POINT), def, settings);
    EXPECT_EQ(settings.srcX, 960.0f);
    EXPECT_EQ(settings.srcY, 540.5f);

    def = {};
    def.u.ad.value = 270 << 16;
    applySnapshotRow(rowAt(POS_ROTATION2), def, settings);
    EXPECT_EQ(settings.rotation2Deg, 270.0f);

    def = {};
    // The channel order is alpha, red, green, blue, so the leading 0 is alpha and must not reach
    // the tint.
    def.u.cd.value = PF_Pixel{0, 255, 50, 150};
    applySnapshotRow(rowAt(POS_COLOR), def, settings);
    EXPECT_FLOAT_EQ(settings.tintR, 1.0f);
    EXPECT_FLOAT_EQ(settings.tintG, 50.0f / 255.0f);
    EXPECT_FLOAT_EQ(settings.tintB, 150.0f / 255.0f);

    def = {};
    // Any non-zero checkbox value must count as on, not just 1.
    def.u.bd.value = 7;
    applySnapshotRow(rowAt(POS_ENABLE_POINT2), def, settings);
    EXPECT_TRUE(settings.enablePoint2);

    def = {};
    def.u.pd.value = 4;
    applySnapshotRow(rowAt(POS_QUALITY), def, settings);
    EXPECT_EQ(settings.quality, 4);
}

// The 53 controls of old and Animated Controls; groups and layers fill no field.
TEST(ParamSnapshot, ReadsFiftyFourDistinctControls) {
    std::set<int32_t> positions;
    for (const SnapshotRow& row : snapshotTable()) positions.insert(row.position);
    // Counting through a set keeps a duplicated row from making up for a missing one.
    EXPECT_EQ(positions.size(), 54u);
    EXPECT_EQ(snapshotTable().front().position, POS_SOURCE_POINT);
    EXPECT_EQ(snapshotTable().back().position, POS_ANIMATED_CONTROLS);
    EXPECT_EQ(positions.count(POS_SOURCE_LAYER), 0u);
    EXPECT_EQ(positions.count(POS_COLOR_GROUP), 0u);
}

struct ResolutionCase {
    float factor;
    int32_t ssaa, bicubic;
    int32_t qualityFromExtreme, qualityFromStandard;
};

TEST(ResolutionFactor, ChoosesSamplingAndLowersQuality) {
    // Quality drops one step at factors 0.5 and 0.4 and two steps at 0.25, so 4 becomes 3 or 2,
    // while 1 stays at 1.
    const ResolutionCase cases[] = {
        {1.0f, 4, 1, 4, 1}, {0.75f, 4, 1, 4, 1}, {0.5f, 2, 0, 3, 1}, {0.4f, 2, 0, 3, 1}, {0.25f, 1, 0, 2, 1},
    };
    for (const ResolutionCase& c : cases) {
        SCOPED_TRACE(c.factor);
        const ResolutionChoice choice = resolutionChoice(c.factor);
        EXPECT_EQ(choice.ssaaCount, c.ssaa);
        EXPECT_EQ(choice.renderBicubic, c.bicubic);
        EXPECT_EQ(reducedQuality(4, choice), c.qualityFromExtreme);
        EXPECT_EQ(reducedQuality(1, choice), c.qualityFromStandard);
    }
    // Two steps down from 2 would be 0; the result stops at 1.
    EXPECT_EQ(reducedQuality(2, resolutionChoice(0.25f)), 1);
}

}  // namespace
}  // namespace zarnet
