// The step against a recorded runtime: derived values at their thresholds,
// the dispatch sequence with its conditions, every argument binding and the
// ping-pong exchanges.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/step.h"
#include "tests/support/cl_recorder.h"

namespace zarnet::test {
namespace {

struct DerivedCase {
    const char* name;
    void (*adjust)(SimSettings&, float& time);
    float StepValues::*field;
    float expected;
};

SimSettings baseSettings() {
    SimSettings s;
    s.dissipation = 1.0f;  // so the derived dissipation is the tail factor
    s.velocityDissipation = 0.2f;
    s.vorticity = 10.0f;
    s.launchSpeed = 1.0f;
    s.simSpeed = 1.0f;
    s.quality = 1;
    return s;
}

class DerivedFloat : public ::testing::TestWithParam<DerivedCase> {};

TEST_P(DerivedFloat, AtItsThreshold) {
    const DerivedCase& c = GetParam();
    SimSettings s = baseSettings();
    float time = 0.0f;
    c.adjust(s, time);
    const StepValues v = deriveStepValues(s, 1.0f / 30.0f, time, GRID_N);
    EXPECT_FLOAT_EQ(v.*c.field, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DerivedFloat,
    ::testing::Values(
        DerivedCase{"TailBelowZeroCountsAsZero", [](SimSettings& s, float&) { s.tailLength = -0.5f; },
                    &StepValues::dissipation, 8.0f},
        DerivedCase{"TailZero", [](SimSettings& s, float&) { s.tailLength = 0.0f; }, &StepValues::dissipation, 8.0f},
        DerivedCase{"TailQuarter", [](SimSettings& s, float&) { s.tailLength = 0.25f; }, &StepValues::dissipation,
                    4.5f},
        DerivedCase{"TailHalf", [](SimSettings& s, float&) { s.tailLength = 0.5f; }, &StepValues::dissipation, 1.0f},
        DerivedCase{"TailThreeQuarters", [](SimSettings& s, float&) { s.tailLength = 0.75f; },
                    &StepValues::dissipation, 0.5f},
        DerivedCase{"TailFull", [](SimSettings& s, float&) { s.tailLength = 1.0f; }, &StepValues::dissipation, 0.0f},
        DerivedCase{"TailAboveOneCountsAsOne", [](SimSettings& s, float&) { s.tailLength = 1.5f; },
                    &StepValues::dissipation, 0.0f},
        DerivedCase{"TailScalesTheBase",
                    [](SimSettings& s, float&) {
                        s.tailLength = 0.0f;
                        s.dissipation = 0.06f;
                    },
                    &StepValues::dissipation, 0.48f},
        DerivedCase{"LaunchSpeedAtBoostEdge", [](SimSettings& s, float&) { s.launchSpeed = 1.01f; },
                    &StepValues::vort_strength, 10.0f},
        DerivedCase{"LaunchSpeedBoosts", [](SimSettings& s, float&) { s.launchSpeed = 2.25f; },
                    &StepValues::vort_strength, 12.5f},
        DerivedCase{"VelDissipationOutsideLifeWindow",
                    [](SimSettings& s, float& t) {
                        s.life = 1.0f;
                        t = 10.0f;
                    },
                    &StepValues::velDissipation, 1.0f},
        DerivedCase{"VelDissipationHalvedInLifeWindow",
                    [](SimSettings& s, float& t) {
                        s.life = 1.0f;
                        t = 10.25f;
                    },
                    &StepValues::velDissipation, 0.5f},
        DerivedCase{"VelDissipationAtLifeWindowEnd",
                    [](SimSettings& s, float& t) {
                        s.life = 1.0f;
                        t = 10.5f;
                    },
                    &StepValues::velDissipation, 1.0f},
        DerivedCase{"VelDissipationNoWindowForTinyLife",
                    [](SimSettings& s, float& t) {
                        s.life = 0.0005f;
                        t = 0.1f;
                    },
                    &StepValues::velDissipation, 1.0f},
        DerivedCase{"GradientPeriodZero", [](SimSettings& s, float&) { s.gradientPeriod = 0.0f; },
                    &StepValues::gradientPeriod, 1.5f},
        DerivedCase{"GradientPeriodAtEdge", [](SimSettings& s, float&) { s.gradientPeriod = 0.01f; },
                    &StepValues::gradientPeriod, 1.5f},
        DerivedCase{"GradientPeriodAboveEdge", [](SimSettings& s, float&) { s.gradientPeriod = 0.02f; },
                    &StepValues::gradientPeriod, 0.02f},
        DerivedCase{"WallDtFromSimSpeed", [](SimSettings& s, float&) { s.simSpeed = 0.5f; }, &StepValues::wallDt,
                    2.0f / 30.0f},
        DerivedCase{"WallDtAtSimSpeedEdge", [](SimSettings& s, float&) { s.simSpeed = 0.001f; },
                    &StepValues::wallDt, 1.0f / 30.0f}),
    [](const ::testing::TestParamInfo<DerivedCase>& info) { return std::string(info.param.name); });

TEST(DerivedValues, QualitySetsTheFineDyeEdge) {
    const std::pair<int32_t, int32_t> table[] = {{1, 768}, {2, 1536}, {3, 3072}, {4, 4608},
                                                  {0, 768}, {5, 768}, {-1, 768}};
    for (const auto& [quality, dyeN] : table) {
        SimSettings s = baseSettings();
        s.quality = quality;
        EXPECT_EQ(deriveStepValues(s, 0.1f, 0.0f, GRID_N).dyeN, dyeN) << "quality " << quality;
    }
}

TEST(DerivedValues, LayerFlags) {
    struct Case {
        bool source, collider;
        int32_t hasCollider, oneWay, projection, edgeMap;
    };
    const Case table[] = {
        {false, false, 0, 0, 0, 0},
        {false, true, 1, 0, 1, 0},  // a collider alone blocks projection too
        {true, false, 0, 0, 0, 1},
        {true, true, 1, 1, 0, 1},  // one-way: projection runs as if open
    };
    for (const Case& c : table) {
        SimSettings s = baseSettings();
        s.hasSourceLayer = c.source;
        s.hasCollider = c.collider;
        const StepValues v = deriveStepValues(s, 0.1f, 0.0f, GRID_N);
        SCOPED_TRACE("source " + std::to_string(c.source) + " collider " + std::to_string(c.collider));
        EXPECT_EQ(v.hasCollider, c.hasCollider);
        EXPECT_EQ(v.oneWayMode, c.oneWay);
        EXPECT_EQ(v.projectionCollider, c.projection);
        EXPECT_EQ(v.hasEdgeMap, c.edgeMap);
    }
}

class StepDispatch : public ::testing::Test {
protected:
    std::vector<cl_kernel> kernelSequence() const {
        std::vector<cl_kernel> out;
        for (const RecordedDispatch& d : recorder.dispatches) out.push_back(d.kernel);
        return out;
    }

    ClRecorder recorder;
    SolverContext ctx = fakeReadyContext();
    const SolverContext before = ctx;
    SimSettings settings = baseSettings();
};

TEST_F(StepDispatch, EveryPassOnGivesThirtySevenDispatchesInOrder) {
    settings.turb_strength = 0.0011f;
    settings.cellLife = 2.0f;
    settings.quality = 2;
    step(ctx, 0.1f, 0.0f, settings);

    std::vector<cl_kernel> expected = {before.zarnet_curl, before.zarnet_vorticity, before.zarnet_turbulence,
                                       before.zarnet_divergence};
    expected.insert(expected.end(), 24, before.zarnet_pressure);
    for (cl_kernel k : {before.zarnet_gradient_sub, before.zarnet_advect, before.zarnet_advect_dye,
                        before.zarnet_advect_age, before.zarnet_blur_age, before.zarnet_blur_age,
                        before.zarnet_inject, before.zarnet_inject_hires, before.zarnet_reset_age_at_source}) {
        expected.push_back(k);
    }
    EXPECT_EQ(kernelSequence(), expected);
    for (const RecordedDispatch& d : recorder.dispatches) {
        const bool fine = d.kernel == before.zarnet_advect_dye || d.kernel == before.zarnet_inject_hires;
        const std::size_t edge = fine ? 1536 : 384;
        EXPECT_EQ(d.dims, 2u);
        EXPECT_FALSE(d.hasOffset);
        EXPECT_EQ(d.global[0], edge);
        EXPECT_EQ(d.global[1], edge);
        EXPECT_EQ(d.local[0], 8u);
        EXPECT_EQ(d.local[1], 8u);
        EXPECT_EQ(d.queue, before.queue);
    }
    EXPECT_EQ(ctx.dyeN, 1536);
    EXPECT_EQ(recorder.finishes, 0) << "a step never waits";
}

TEST_F(StepDispatch, TurbulenceAndAgeAtTheirThresholdsAreSkipped) {
    settings.turb_strength = 0.001f;
    settings.cellLife = 0.001f;
    step(ctx, 0.1f, 0.0f, settings);
    EXPECT_EQ(recorder.dispatches.size(), 32u);
    for (cl_kernel k : {before.zarnet_turbulence, before.zarnet_advect_age, before.zarnet_blur_age,
                        before.zarnet_reset_age_at_source}) {
        EXPECT_TRUE(recorder.of(k).empty());
    }
    EXPECT_EQ(ctx.age, before.age);
    EXPECT_EQ(ctx.ageOut, before.ageOut);
}

TEST_F(StepDispatch, PressureRelaxesInPlaceRedThenBlackTwelveTimes) {
    step(ctx, 0.1f, 0.0f, settings);
    const std::vector<RecordedDispatch> sweeps = recorder.of(before.zarnet_pressure);
    ASSERT_EQ(sweeps.size(), 24u);
    for (std::size_t i = 0; i < sweeps.size(); ++i) {
        EXPECT_EQ(sweeps[i].arg<cl_mem>(0), before.pres);
        EXPECT_EQ(sweeps[i].arg<cl_mem>(1), before.div);
        EXPECT_EQ(sweeps[i].arg<cl_mem>(2), before.collider);
        EXPECT_EQ(sweeps[i].arg<int32_t>(4), int32_t(i % 2)) << "sweep " << i;
    }
    EXPECT_EQ(ctx.pres, before.pres);
}

TEST_F(StepDispatch, PingPongPairsSwapAfterTheirPasses) {
    settings.cellLife = 1.0f;
    step(ctx, 0.1f, 0.0f, settings);

    const RecordedDispatch advect = recorder.of(before.zarnet_advect).at(0);
    EXPECT_EQ(advect.arg<cl_mem>(0), before.velOut);
    EXPECT_EQ(advect.arg<cl_mem>(1), before.vel);
    EXPECT_EQ(advect.arg<cl_mem>(2), before.dyeOut);
    EXPECT_EQ(advect.arg<cl_mem>(3), before.dye);
    EXPECT_EQ(ctx.vel, before.velOut);
    EXPECT_EQ(ctx.velOut, before.vel);
    EXPECT_EQ(ctx.dye, before.dyeOut);
    EXPECT_EQ(ctx.dyeOut, before.dye);

    const RecordedDispatch fine = recorder.of(before.zarnet_advect_dye).at(0);
    EXPECT_EQ(fine.arg<cl_mem>(0), before.dyeHiOut);
    EXPECT_EQ(fine.arg<cl_mem>(1), before.dyeHi);
    EXPECT_EQ(fine.arg<cl_mem>(2), before.velOut) << "the velocity just advected";
    EXPECT_EQ(ctx.dyeHi, before.dyeHiOut);

    // Three age passes, each writing the twin and swapping: A->B, B->A, A->B.
    const RecordedDispatch age = recorder.of(before.zarnet_advect_age).at(0);
    EXPECT_EQ(age.arg<cl_mem>(0), before.ageOut);
    EXPECT_EQ(age.arg<cl_mem>(1), before.age);
    EXPECT_EQ(age.arg<cl_mem>(2), before.velOut);
    const std::vector<RecordedDispatch> blurs = recorder.of(before.zarnet_blur_age);
    ASSERT_EQ(blurs.size(), 2u);
    EXPECT_EQ(blurs[0].arg<cl_mem>(0), before.age);
    EXPECT_EQ(blurs[0].arg<cl_mem>(1), before.ageOut);
    EXPECT_EQ(blurs[1].arg<cl_mem>(0), before.ageOut);
    EXPECT_EQ(blurs[1].arg<cl_mem>(1), before.age);
    EXPECT_EQ(ctx.age, before.ageOut);
    EXPECT_EQ(recorder.of(before.zarnet_reset_age_at_source).at(0).arg<cl_mem>(0), before.ageOut);

    // Emission works on the newest fields.
    const RecordedDispatch inject = recorder.of(before.zarnet_inject).at(0);
    EXPECT_EQ(inject.arg<cl_mem>(0), ctx.vel);
    EXPECT_EQ(inject.arg<cl_mem>(1), ctx.dye);
    EXPECT_EQ(inject.arg<cl_mem>(25), ctx.dyeHi);
    EXPECT_EQ(recorder.of(before.zarnet_inject_hires).at(0).arg<cl_mem>(1), ctx.dyeHi);

    // A second step reads what the first wrote.
    step(ctx, 0.1f, 0.1f, settings);
    const RecordedDispatch advect2 = recorder.of(before.zarnet_advect).at(1);
    EXPECT_EQ(advect2.arg<cl_mem>(1), before.velOut);
    EXPECT_EQ(ctx.vel, before.vel);
}

// Gives every settings field a value of its own so that a misplaced binding shows.
SimSettings distinctSettings() {
    SimSettings s;
    float next = 1.5f;
    for (float* f : {&s.srcX, &s.srcY, &s.forceDirX, &s.forceDirY, &s.srcX2, &s.srcY2, &s.rotation2Deg,
                     &s.forceDir2X, &s.forceDir2Y, &s.emitRadius, &s.force, &s.intensity, &s.rotationDeg,
                     &s.spreadDeg, &s.life, &s.fade, &s.cellLife, &s.launchSpeed, &s.simSpeed, &s.gravity,
                     &s.windX, &s.windY, &s.buoyancy, &s.vorticity, &s.turb_strength, &s.turb_size,
                     &s.turb_speed, &s.wiggle, &s.dissipation, &s.swirl, &s.viscosity, &s.tailLength,
                     &s.velocityDissipation, &s.frontBombe, &s.wakeWidth, &s.tintR, &s.tintG, &s.tintB, &s.cAR,
                     &s.cAG, &s.cAB, &s.cBR, &s.cBG, &s.cBB, &s.mixAngDeg, &s.randomAngDeg, &s.tintR2, &s.tintG2,
                     &s.tintB2, &s.cAR2, &s.cAG2, &s.cAB2, &s.cBR2, &s.cBG2, &s.cBB2, &s.mixAngDeg2,
                     &s.randomAngDeg2, &s.bounce, &s.friction, &s.gradientPeriod}) {
        *f = next;
        next += 1.0f;
    }
    s.colorMode = 3;
    s.colorMode2 = 4;
    s.quality = 3;
    s.enablePoint2 = true;
    s.hasCollider = true;
    s.tailLength = 0.25f;  // tail factor 4.5
    s.life = 0.05f;        // no velocity-dissipation window at time 7
    return s;
}

TEST_F(StepDispatch, EveryArgumentIsBoundAsTabled) {
    settings = distinctSettings();
    const SimSettings& s = settings;
    const float dt = 0.125f, time = 7.0f;
    step(ctx, dt, time, s);
    const StepValues v = deriveStepValues(s, dt, time, GRID_N);
    ASSERT_EQ(v.projectionCollider, 1);
    ASSERT_EQ(v.dyeN, 3072);

    auto expectArgs = [&](cl_kernel kernel, const std::vector<std::pair<int, float>>& floats,
                          const std::vector<std::pair<int, int32_t>>& ints,
                          const std::vector<std::pair<int, cl_mem>>& buffers, std::size_t count) {
        const RecordedDispatch d = recorder.of(kernel).at(0);
        ASSERT_EQ(d.args.size(), count);
        for (const auto& [i, f] : floats) {
            EXPECT_EQ(d.argSize(i), 4u) << "argument " << i;
            EXPECT_FLOAT_EQ(d.arg<float>(i), f) << "argument " << i;
        }
        for (const auto& [i, n] : ints) {
            EXPECT_EQ(d.argSize(i), 4u) << "argument " << i;
            EXPECT_EQ(d.arg<int32_t>(i), n) << "argument " << i;
        }
        for (const auto& [i, m] : buffers) {
            EXPECT_EQ(d.argSize(i), sizeof(cl_mem)) << "argument " << i;
            EXPECT_EQ(d.arg<cl_mem>(i), m) << "argument " << i;
        }
        EXPECT_EQ(floats.size() + ints.size() + buffers.size(), count) << "every argument checked";
    };

    expectArgs(before.zarnet_curl, {}, {}, {{0, before.curl}, {1, before.vel}}, 2);
    expectArgs(before.zarnet_vorticity, {{3, v.vort_strength}, {4, dt}}, {},
               {{0, before.vel}, {1, before.curl}, {2, before.dye}}, 5);
    expectArgs(before.zarnet_turbulence, {{1, s.turb_strength}, {2, s.turb_size}, {3, s.turb_speed}, {4, time}},
               {}, {{0, before.vel}}, 5);
    expectArgs(before.zarnet_divergence, {{4, s.bounce}}, {{3, 1}},
               {{0, before.div}, {1, before.vel}, {2, before.collider}}, 5);
    expectArgs(before.zarnet_gradient_sub, {}, {{3, 1}}, {{0, before.vel}, {1, before.pres}, {2, before.collider}},
               4);
    expectArgs(before.zarnet_advect,
               {{4, dt}, {5, 4.5f * s.dissipation}, {8, v.velDissipation}, {9, s.friction}, {10, s.viscosity}},
               {{7, 1}, {11, 0}},
               {{0, before.velOut}, {1, before.vel}, {2, before.dyeOut}, {3, before.dye}, {6, before.collider}},
               12);
    expectArgs(before.zarnet_advect_dye, {{3, dt}, {4, 4.5f * s.dissipation}}, {{5, 3072}, {7, 1}, {8, 0}},
               {{0, before.dyeHiOut}, {1, before.dyeHi}, {2, before.velOut}, {6, before.collider}}, 9);
    expectArgs(before.zarnet_advect_age, {{3, dt}, {4, dt / s.simSpeed}}, {},
               {{0, before.ageOut}, {1, before.age}, {2, before.velOut}}, 5);
    expectArgs(before.zarnet_inject_hires, {}, {{2, 3072}}, {{0, before.emit_buf}, {1, before.dyeHiOut}}, 3);
    expectArgs(before.zarnet_reset_age_at_source,
               {{1, s.srcX}, {2, s.srcY}, {3, s.emitRadius}, {5, s.srcX2}, {6, s.srcY2}}, {{4, 1}, {8, 0}},
               {{0, before.ageOut}, {7, before.edgeMap}}, 9);
    expectArgs(before.zarnet_inject,
               {{2, time},           {3, s.intensity},     {4, s.srcX},          {5, s.srcY},
                {6, s.cAR},          {7, s.cAG},           {8, s.cAB},           {9, s.cBR},
                {10, s.cBG},         {11, s.cBB},          {12, s.emitRadius},   {13, s.force},
                {14, s.gravity},     {15, s.windX},        {16, s.windY},        {17, s.buoyancy},
                {18, s.swirl},       {19, s.life},         {20, s.fade},         {27, s.forceDirX},
                {28, s.forceDirY},   {31, s.rotationDeg},  {32, s.spreadDeg},    {33, s.frontBombe},
                {34, s.wakeWidth},   {35, s.tintR},        {36, s.tintG},        {37, s.tintB},
                {38, s.mixAngDeg},   {39, s.randomAngDeg}, {40, s.wiggle},       {42, s.srcX2},
                {43, s.srcY2},       {44, s.forceDir2X},   {45, s.forceDir2Y},   {46, s.rotation2Deg},
                {47, s.cAR2},        {48, s.cAG2},         {49, s.cAB2},         {50, s.cBR2},
                {51, s.cBG2},        {52, s.cBB2},         {53, s.tintR2},       {54, s.tintG2},
                {55, s.tintB2},      {56, s.mixAngDeg2},   {57, s.randomAngDeg2}, {59, s.launchSpeed},
                {61, s.gradientPeriod}, {63, dt}},
               {{23, 0}, {24, 3}, {26, 3072}, {30, 1}, {41, 1}, {58, 4}, {60, 0}},
               {{0, before.velOut}, {1, before.dyeOut}, {21, before.edgeMap}, {22, before.colorMap},
                {25, before.dyeHiOut}, {29, before.collider}, {62, before.emit_buf}},
               64);
}

TEST_F(StepDispatch, OneWayColliderLeavesProjectionOpen) {
    settings.hasSourceLayer = true;
    settings.hasCollider = true;
    step(ctx, 0.1f, 0.0f, settings);
    EXPECT_EQ(recorder.of(before.zarnet_divergence).at(0).arg<int32_t>(3), 0);
    EXPECT_EQ(recorder.of(before.zarnet_pressure).at(0).arg<int32_t>(3), 0);
    EXPECT_EQ(recorder.of(before.zarnet_gradient_sub).at(0).arg<int32_t>(3), 0);
    EXPECT_EQ(recorder.of(before.zarnet_advect).at(0).arg<int32_t>(7), 1);
    EXPECT_EQ(recorder.of(before.zarnet_advect).at(0).arg<int32_t>(11), 1);
    EXPECT_EQ(recorder.of(before.zarnet_inject).at(0).arg<int32_t>(23), 1);
    EXPECT_EQ(recorder.of(before.zarnet_inject).at(0).arg<int32_t>(30), 1);
    EXPECT_EQ(recorder.of(before.zarnet_inject).at(0).arg<int32_t>(60), 1);
}

TEST_F(StepDispatch, PassesWithAMissingHandleAreSkipped) {
    settings.cellLife = 1.0f;  // 36 dispatches with nothing missing (turbulence off)
    struct Case {
        const char* name;
        void (*remove)(SolverContext&);
        std::vector<cl_kernel SolverContext::*> skipped;
        std::size_t dispatches;
    };
    const Case table[] = {
        {"no fine advection kernel", [](SolverContext& c) { c.zarnet_advect_dye = nullptr; },
         {&SolverContext::zarnet_advect_dye}, 35},
        {"no fine dye", [](SolverContext& c) { c.dyeHi = nullptr; },
         {&SolverContext::zarnet_advect_dye, &SolverContext::zarnet_inject_hires}, 34},
        {"no emission buffer", [](SolverContext& c) { c.emit_buf = nullptr; },
         {&SolverContext::zarnet_inject_hires}, 35},
        {"no age buffer", [](SolverContext& c) { c.age = nullptr; },
         {&SolverContext::zarnet_advect_age, &SolverContext::zarnet_blur_age,
          &SolverContext::zarnet_reset_age_at_source},
         32},
        {"no blur kernel", [](SolverContext& c) { c.zarnet_blur_age = nullptr; }, {&SolverContext::zarnet_blur_age},
         34},
        {"no age reset kernel", [](SolverContext& c) { c.zarnet_reset_age_at_source = nullptr; },
         {&SolverContext::zarnet_reset_age_at_source}, 35},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        recorder.dispatches.clear();
        SolverContext partial = fakeReadyContext();
        const SolverContext original = partial;
        c.remove(partial);
        step(partial, 0.1f, 0.0f, settings);
        EXPECT_EQ(recorder.dispatches.size(), c.dispatches);
        for (auto kernel : c.skipped) EXPECT_TRUE(recorder.of(original.*kernel).empty());
    }
    // Without the blur the age is advected once and swapped once.
    SolverContext noBlur = fakeReadyContext();
    const SolverContext original = noBlur;
    noBlur.zarnet_blur_age = nullptr;
    step(noBlur, 0.1f, 0.0f, settings);
    EXPECT_EQ(noBlur.age, original.ageOut);
}

}  // namespace
}  // namespace zarnet::test
