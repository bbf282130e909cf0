// The step against a recorded runtime: derived values at their thresholds,
// the dispatch sequence with its conditions, every argument binding and the
// ping-pong exchanges.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "gpu/step.h"
#include "tests/support/cl_recorder.h"

namespace zarnet::test {
namespace {

// Checks a simulation step without running any kernel. First deriveStepValues gets base settings
// with a small change, and the derived number is compared at or beside a threshold. Then step runs
// on a fake context while a recorder keeps the dispatches with their kernels, sizes and arguments.
// The expected handles come from a second, untouched fake context, because step exchanges the
// buffers of the first. Order, skipped passes and ping-pong swaps thus become plain handle
// comparisons.
struct DerivedCase {
    const char* name;
    void (*adjust)(SimSettings&, float& time);
    float StepValues::*field;
    float expected;
};

// These values keep the special cases off: simSpeed 1 leaves wallDt equal to the time step,
// launchSpeed 1 stays under the vorticity boost, and quality 1 selects the 768 edge. Fields not
// set here keep the defaults of SimSettings.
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
    // Runs after the base values are in place, so a row states only what it changes. Time is
    // passed by reference for the rows about the life window.
    c.adjust(s, time);
    const StepValues v = deriveStepValues(s, 1.0f / 30.0f, time, GRID_N);
    // The member pointer picks the field, which lets one test body serve all rows. The comparison
    // allows 4 units in the last place, enough for the rounding in products such as 0.06 x 8.
    EXPECT_FLOAT_EQ(v.*c.field, c.expected);
}

// The tail rows lie on two straight lines: 8 - 14 x tailLength up to 0.5, then 2 x (1 -
// tailLength). So 0.25 gives 4.5, 0.5 gives 1 and 0.75 gives 0.5, and a length outside 0 to 1
// counts as the nearer end. For launchSpeed, gradientPeriod and simSpeed, the row at the edge
// falls on the lower side: a gradientPeriod of 0.01 is still replaced by 1.5, while 0.02 is kept.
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
                        // A base other than 1 shows that the tail factor multiplies it: 8 x 0.06 =
                        // 0.48.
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
                        // Time 10.0 is a whole number of lives, so the phase is 0, where nothing
                        // is halved.
                        s.life = 1.0f;
                        t = 10.0f;
                    },
                    &StepValues::velDissipation, 1.0f},
        DerivedCase{"VelDissipationHalvedInLifeWindow",
                    [](SimSettings& s, float& t) {
                        // A quarter into a life lies inside the window, so 1.0 becomes 0.5. The
                        // time 10.25 is exact in binary, so the phase carries no rounding error.
                        s.life = 1.0f;
                        t = 10.25f;
                    },
                    &StepValues::velDissipation, 0.5f},
        DerivedCase{"VelDissipationAtLifeWindowEnd",
                    [](SimSettings& s, float& t) {
                        // Half a life is already outside, so the end of the window is exclusive. A
                        // boundary test needs an exact time, which 10.5 is.
                        s.life = 1.0f;
                        t = 10.5f;
                    },
                    &StepValues::velDissipation, 1.0f},
        DerivedCase{"VelDissipationNoWindowForTinyLife",
                    [](SimSettings& s, float& t) {
                        // A life this close to zero gets no window, so the value stays at 1.0.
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
    // The edges are 2, 4, 8 and 12 times the coarse 384. The last three rows are out of range and
    // fall back to the edge of quality 1, not to the nearest valid quality: 5 gives 768 and not
    // 4608.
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
        // Integers and not bools, because the kernels take these flags as int32_t arguments.
        int32_t hasCollider, oneWay, projection, edgeMap;
    };
    const Case table[] = {
        {false, false, 0, 0, 0, 0},
        {false, true, 1, 0, 1, 0},  // a collider alone blocks projection too
        {true, false, 0, 0, 0, 1},
        {true, true, 1, 1, 0, 1},  // one-way: projection runs as if open
    };
    // The four rows are the complete truth table: one-way needs both layers, the projection sees a
    // collider only without a source layer, and the edge map follows the source layer alone.
    for (const Case& c : table) {
        SimSettings s = baseSettings();
        s.hasSourceLayer = c.source;
        s.hasCollider = c.collider;
        const StepValues v = deriveStepValues(s, 0.1f, 0.0f, GRID_N);
        // Placed ahead of the checks, since a trace is attached only to failures reported while it
        // is in scope.
        SCOPED_TRACE("source " + std::to_string(c.source) + " collider " + std::to_string(c.collider));
        EXPECT_EQ(v.hasCollider, c.hasCollider);
        EXPECT_EQ(v.oneWayMode, c.oneWay);
        EXPECT_EQ(v.projectionCollider, c.projection);
        EXPECT_EQ(v.hasEdgeMap, c.edgeMap);
    }
}

class StepDispatch : public ::testing::Test {
protected:
    // Reduces the record to kernel handles in dispatch order, so a whole step can be compared with
    // one list.
    std::vector<cl_kernel> kernelSequence() const {
        std::vector<cl_kernel> out;
        for (const RecordedDispatch& d : recorder.dispatches) out.push_back(d.kernel);
        return out;
    }

    // Declared first because members are constructed in order of declaration: the recorder exists
    // before the contexts are made and outlives them.
    ClRecorder recorder;
    SolverContext ctx = fakeReadyContext();
    // The same fakes, as they were before the step swapped ctx's.
    const SolverContext before = fakeReadyContext();
    SimSettings settings = baseSettings();
};

TEST_F(StepDispatch, EveryPassOnGivesThirtyEightDispatchesInOrder) {
    // Just above 0.001, the value at which turbulence is still skipped.
    settings.turb_strength = 0.0011f;
    settings.cellLife = 2.0f;
    settings.quality = 2;
    step(ctx, 0.1f, 0.0f, settings);

    std::vector<cl_kernel> expected = {before.zarnet_curl, before.zarnet_vorticity,
                                       before.zarnet_turbulence_lattice, before.zarnet_turbulence,
                                       before.zarnet_divergence};
    // Five passes up to the divergence, 24 pressure sweeps and nine passes from the gradient on
    // make 38.
    expected.insert(expected.end(), 24, before.zarnet_pressure);
    for (cl_kernel k : std::initializer_list<cl_kernel>{
             before.zarnet_gradient_sub, before.zarnet_advect, before.zarnet_advect_dye, before.zarnet_advect_age,
             before.zarnet_blur_age, before.zarnet_blur_age, before.zarnet_inject, before.zarnet_inject_hires,
             before.zarnet_reset_age_at_source}) {
        expected.push_back(k);
    }
    EXPECT_EQ(kernelSequence(), expected);
    for (const RecordedDispatch& d : recorder.dispatches) {
        // Two passes cover the fine grid, which quality 2 sets to 1536 a side; the others stay on
        // the coarse 384.
        const bool fine = d.kernel == before.zarnet_advect_dye || d.kernel == before.zarnet_inject_hires;
        const std::size_t edge = fine ? 1536 : 384;
        // The fine advection works on eight cells of a row per work-item.
        const std::size_t columns = d.kernel == before.zarnet_advect_dye ? 192 : edge;
        EXPECT_EQ(d.dims, 2u);
        EXPECT_FALSE(d.hasOffset);
        EXPECT_EQ(d.global[0], columns);
        EXPECT_EQ(d.global[1], edge);
        // The global sizes 192, 384 and 1536 are all multiples of 8, so the work-groups divide
        // them evenly.
        EXPECT_EQ(d.local[0], 8u);
        EXPECT_EQ(d.local[1], 8u);
        EXPECT_EQ(d.queue, before.queue);
    }
    // The context takes over the edge the step used; a fresh one starts with the coarse edge here.
    EXPECT_EQ(ctx.dyeN, 1536);
    EXPECT_EQ(recorder.finishes, 0) << "a step never waits";
}

TEST_F(StepDispatch, TurbulenceAndAgeAtTheirThresholdsAreSkipped) {
    // Both values sit exactly on the threshold: a pass needs more than 0.001, not 0.001 itself.
    settings.turb_strength = 0.001f;
    settings.cellLife = 0.001f;
    step(ctx, 0.1f, 0.0f, settings);
    // That is 38 less six: two turbulence passes, the age advection, its two blurs and the age
    // reset.
    EXPECT_EQ(recorder.dispatches.size(), 32u);
    for (cl_kernel k : std::initializer_list<cl_kernel>{before.zarnet_turbulence_lattice, before.zarnet_turbulence,
                                                        before.zarnet_advect_age, before.zarnet_blur_age,
                                                        before.zarnet_reset_age_at_source}) {
        EXPECT_TRUE(recorder.of(k).empty());
    }
    // A swap belongs to its pass. If the pair were exchanged without one, the next step would read
    // a buffer that nobody had written.
    EXPECT_EQ(ctx.age, before.age);
    EXPECT_EQ(ctx.ageOut, before.ageOut);
}

TEST_F(StepDispatch, PressureRelaxesInPlaceRedThenBlackTwelveTimes) {
    step(ctx, 0.1f, 0.0f, settings);
    const std::vector<RecordedDispatch> sweeps = recorder.of(before.zarnet_pressure);
    ASSERT_EQ(sweeps.size(), 24u);
    for (std::size_t i = 0; i < sweeps.size(); ++i) {
        // All sweeps are bound to the same pressure buffer. Red-black order makes this work: cells
        // of one colour are updated from neighbours of the other, which the sweep leaves alone.
        EXPECT_EQ(sweeps[i].arg<cl_mem>("pres"), before.pres);
        EXPECT_EQ(sweeps[i].arg<cl_mem>("div"), before.div);
        EXPECT_EQ(sweeps[i].arg<cl_mem>("collider"), before.collider);
        // Even sweeps pass 0 and odd ones 1, so 24 sweeps are twelve full iterations and both
        // colours are updated equally often.
        EXPECT_EQ(sweeps[i].arg<int32_t>("color"), int32_t(i % 2)) << "sweep " << i;
    }
    // Relaxing in place needs no twin, so the handle must not change.
    EXPECT_EQ(ctx.pres, before.pres);
}

TEST_F(StepDispatch, PingPongPairsSwapAfterTheirPasses) {
    // Both values are above 0.001, so the age and turbulence passes run and their pairs swap too.
    settings.cellLife = 1.0f;
    settings.turb_strength = 0.3f;
    step(ctx, 0.1f, 0.0f, settings);

    // The lattice pass fills the other buffer from the held one; turbulence reads the new one.
    const RecordedDispatch lattice = recorder.of(before.zarnet_turbulence_lattice).at(0);
    EXPECT_EQ(lattice.arg<cl_mem>("lattice_out"), before.turbLatticeOut);
    EXPECT_EQ(lattice.arg<cl_mem>("lattice_in"), before.turbLattice);
    EXPECT_EQ(recorder.of(before.zarnet_turbulence).at(0).arg<cl_mem>("lattice"), before.turbLatticeOut);
    EXPECT_EQ(ctx.turbLattice, before.turbLatticeOut);
    EXPECT_EQ(ctx.turbLatticeOut, before.turbLattice);

    const RecordedDispatch advect = recorder.of(before.zarnet_advect).at(0);
    EXPECT_EQ(advect.arg<cl_mem>("vel_out"), before.velOut);
    EXPECT_EQ(advect.arg<cl_mem>("vel_in"), before.vel);
    EXPECT_EQ(advect.arg<cl_mem>("dye_out"), before.dyeOut);
    EXPECT_EQ(advect.arg<cl_mem>("dye_in"), before.dye);
    // One advection pass writes velocity and coarse dye together, so both pairs swap after it.
    EXPECT_EQ(ctx.vel, before.velOut);
    EXPECT_EQ(ctx.velOut, before.vel);
    EXPECT_EQ(ctx.dye, before.dyeOut);
    EXPECT_EQ(ctx.dyeOut, before.dye);

    const RecordedDispatch fine = recorder.of(before.zarnet_advect_dye).at(0);
    EXPECT_EQ(fine.arg<cl_mem>("dye_out"), before.dyeHiOut);
    EXPECT_EQ(fine.arg<cl_mem>("dye_in"), before.dyeHi);
    EXPECT_EQ(fine.arg<cl_mem>("vel_in"), before.velOut) << "the velocity just advected";
    EXPECT_EQ(ctx.dyeHi, before.dyeHiOut);

    // Three age passes, each writing the twin and swapping: A->B, B->A, A->B.
    const RecordedDispatch age = recorder.of(before.zarnet_advect_age).at(0);
    EXPECT_EQ(age.arg<cl_mem>("age_out"), before.ageOut);
    EXPECT_EQ(age.arg<cl_mem>("age_in"), before.age);
    EXPECT_EQ(age.arg<cl_mem>("vel_in"), before.velOut);
    const std::vector<RecordedDispatch> blurs = recorder.of(before.zarnet_blur_age);
    ASSERT_EQ(blurs.size(), 2u);
    // The first blur reads the advected age from the old twin and writes over the original; the
    // second goes the other way.
    EXPECT_EQ(blurs[0].arg<cl_mem>("age_out"), before.age);
    EXPECT_EQ(blurs[0].arg<cl_mem>("age_in"), before.ageOut);
    EXPECT_EQ(blurs[1].arg<cl_mem>("age_out"), before.ageOut);
    EXPECT_EQ(blurs[1].arg<cl_mem>("age_in"), before.age);
    // Three swaps, an odd number, leave the pair exchanged. One blur more or fewer would put the
    // newest age back in the first buffer, and the reset below would have to follow it.
    EXPECT_EQ(ctx.age, before.ageOut);
    EXPECT_EQ(recorder.of(before.zarnet_reset_age_at_source).at(0).arg<cl_mem>("age"), before.ageOut);

    // Emission works on the newest fields.
    const RecordedDispatch inject = recorder.of(before.zarnet_inject).at(0);
    // The final handles of ctx can be used here, because no pass after the advections swaps
    // velocity or dye.
    EXPECT_EQ(inject.arg<cl_mem>("vel"), ctx.vel);
    EXPECT_EQ(inject.arg<cl_mem>("dye"), ctx.dye);
    EXPECT_EQ(inject.arg<cl_mem>("dyeHi"), ctx.dyeHi);
    EXPECT_EQ(recorder.of(before.zarnet_inject_hires).at(0).arg<cl_mem>("dyeHi"), ctx.dyeHi);

    // A second step reads what the first wrote.
    step(ctx, 0.1f, 0.1f, settings);
    // Index 1 is the advection of the second step, as the recorder still holds the dispatches of
    // the first.
    const RecordedDispatch advect2 = recorder.of(before.zarnet_advect).at(1);
    EXPECT_EQ(advect2.arg<cl_mem>("vel_in"), before.velOut);
    // A second swap brings the pair back to where it began.
    EXPECT_EQ(ctx.vel, before.vel);
    EXPECT_EQ(recorder.of(before.zarnet_turbulence_lattice).at(1).arg<cl_mem>("lattice_in"), before.turbLatticeOut);
    EXPECT_EQ(ctx.turbLattice, before.turbLattice);
}

TEST_F(StepDispatch, OneWayColliderLeavesProjectionOpen) {
    // Source layer and collider together make the one-way case, the last row of the LayerFlags
    // table.
    settings.hasSourceLayer = true;
    settings.hasCollider = true;
    step(ctx, 0.1f, 0.0f, settings);
    // The argument is named hasCollider in these three passes too, but it carries
    // projectionCollider, which is 0 here. Binding the plain collider flag would make the
    // projection treat the collider as a wall.
    EXPECT_EQ(recorder.of(before.zarnet_divergence).at(0).arg<int32_t>("hasCollider"), 0);
    EXPECT_EQ(recorder.of(before.zarnet_pressure).at(0).arg<int32_t>("hasCollider"), 0);
    EXPECT_EQ(recorder.of(before.zarnet_gradient_sub).at(0).arg<int32_t>("hasCollider"), 0);
    // Advection and emission still get the collider, with oneWayMode set beside it. Passing them
    // the projection's 0 would drop the collider from the step altogether.
    EXPECT_EQ(recorder.of(before.zarnet_advect).at(0).arg<int32_t>("hasCollider"), 1);
    EXPECT_EQ(recorder.of(before.zarnet_advect).at(0).arg<int32_t>("oneWayMode"), 1);
    EXPECT_EQ(recorder.of(before.zarnet_inject).at(0).arg<int32_t>("hasEdgeMap"), 1);
    EXPECT_EQ(recorder.of(before.zarnet_inject).at(0).arg<int32_t>("hasCollider"), 1);
    EXPECT_EQ(recorder.of(before.zarnet_inject).at(0).arg<int32_t>("oneWayMode"), 1);
}

}  // namespace
}  // namespace zarnet::test
