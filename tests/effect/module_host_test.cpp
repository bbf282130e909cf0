// The module as the host sees it outside of frames: the declared controls,
// the About text, instance ids and the visibility of the second source.

#include <array>
#include <cstring>
#include <iterator>
#include <optional>

#include "tests/effect/module_fixture.h"

namespace zarnet::testing {
namespace {

using standin::HostApp;
using standin::HostOptions;

using DeclaredControls = SharedHostTest;

TEST_F(DeclaredControls, SeventyEightControlsStoredByIdWithTheCrossedPair) {
    // The input layer and the 78 controls.
    EXPECT_EQ(host->reportedParamCount(), 79);
    // Must stop the test on failure, because the loops below index up to position 78.
    ASSERT_EQ(host->params().size(), 79u);
    for (int position = 1; position <= 78; ++position) {
        // The two controls at 33 and 34 have each other's id; elsewhere id and position agree.
        // Stored projects find a control by its id, so renumbering the pair to match the positions
        // would swap their saved values.
        const int expectedId = position == 33 ? 34 : position == 34 ? 33 : position;
        EXPECT_EQ(host->params()[position].id(), expectedId) << "position " << position;
    }
    EXPECT_EQ(host->params()[33].name, "Vorticity");
    EXPECT_EQ(host->params()[34].name, "Dissipation");
    // Looking up id 33 has to give position 34, the reverse of the mapping checked in the loop.
    EXPECT_EQ(host->positionOfId(33), 34);
    // Groups balance and the last control stands outside every group.
    int depth = 0;
    for (const auto& p : host->params()) {
        if (p.type() == PF_Param_GROUP_START) ++depth;
        if (p.type() == PF_Param_GROUP_END) --depth;
        // Checked at each control, because an end before its start could still add up to 0 over
        // the whole list.
        ASSERT_GE(depth, 0) << "position " << p.position;
    }
    // The depth returns to 0 by the last control. That one is a popup and not a group end, so it
    // lies outside the groups itself.
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(host->params()[77].name, "Quality");
    EXPECT_EQ(host->params()[78].name, "Animated Controls");
    EXPECT_TRUE(strictHostHappy(*host));
}

struct SliderRow {
    int position;
    const char* name;
    // Floats, like the host's fields, so that a bound such as 0.2f compares exactly. The same
    // number held as a double would differ from it.
    float minimum, maximum, dephault;
};

TEST_F(DeclaredControls, FloatSlidersRangesDefaultsAndPrecision) {
    // All 34 sliders, typed from the product's parameter list.
    const SliderRow rows[] = {
        {10, "Emit Radius", 0, 200, 30},
        {11, "Force", 0, 200, 60},
        {12, "Intensity", 0, 200, 120},
        {13, "Spread", 0, 180, 45},
        {14, "Life", 0, 100, 10},
        {15, "Fade", 0, 100, 15},
        {16, "Cell Life", 0, 20, 0},
        {19, "Speed", 0, 200, 100},
        {20, "Speed", 0, 200, 10},
        {21, "Gravity", -200, 200, -5},
        {22, "Wind X", -200, 200, 0},
        {23, "Wind Y", -200, 200, 0},
        {24, "Buoyancy", 0, 100, 30},
        {27, "Amount", 0, 100, 0},
        {28, "Size", 1, 200, 50},
        {29, "Speed", 0, 200, 100},
        {30, "Wiggle", 0, 100, 0},
        {33, "Vorticity", 0, 50, 10},
        {34, "Dissipation", 0, 10, 3},
        {35, "Swirl", -100, 100, 0},
        {36, "Viscosity", 0, 50, 0},
        {39, "Tail Length", 0, 100, 50},
        {40, "Velocity Dissipation", 0, 100, 20},
        {41, "Front Bombe", 0, 200, 100},
        {42, "Wake Width", 0, 200, 50},
        {45, "Shading", 0, 100, 50},
        {46, "Bloom Intensity", 0, 100, 10},
        {47, "Bloom Threshold", 0, 100, 15},
        {51, "Bounce", 0, 100, 50},
        {52, "Friction", 0, 100, 30},
        {69, "Gradient Period", 0.2f, 8, 1.5f},
        {70, "Saturation", -100, 100, 0},
        {71, "Exposure", -10, 10, 0},
        {75, "Opacity", 0, 100, 100},
    };
    // Counts the declared sliders independently of the table. The rows name distinct positions and
    // each is checked to be a slider, so equal counts mean that none is missing from the table.
    std::size_t sliders = 0;
    for (const auto& p : host->params()) sliders += p.type() == PF_Param_FLOAT_SLIDER;
    EXPECT_EQ(sliders, std::size(rows)) << "every slider is in the table";
    for (const SliderRow& row : rows) {
        SCOPED_TRACE(row.position);
        const auto& p = host->params()[row.position];
        // Needed before the union below is read: fs_d is meaningful only for a float slider.
        ASSERT_EQ(p.type(), PF_Param_FLOAT_SLIDER);
        EXPECT_EQ(p.name, row.name);
        const PF_FloatSliderDef& fs = p.def.u.fs_d;
        EXPECT_EQ(fs.valid_min, row.minimum);
        // The range that can be typed and the range that can be dragged are meant to be the same,
        // so both are compared with one pair of numbers.
        EXPECT_EQ(fs.slider_min, row.minimum);
        EXPECT_EQ(fs.valid_max, row.maximum);
        EXPECT_EQ(fs.slider_max, row.maximum);
        EXPECT_EQ(fs.dephault, row.dephault);
        // The current value is a double while the default is a float. Widening a float is exact,
        // so the two can be compared for equality.
        EXPECT_EQ(fs.value, double(row.dephault));
        EXPECT_EQ(fs.precision, PF_Precision_HUNDREDTHS);
        EXPECT_EQ(fs.display_flags, 0);
        EXPECT_EQ(p.flags(), 0);
    }
    // Every slider shares the conventions.
    for (const auto& p : host->params()) {
        if (p.type() != PF_Param_FLOAT_SLIDER) continue;
        EXPECT_EQ(p.def.u.fs_d.precision, PF_Precision_HUNDREDTHS) << p.position;
        EXPECT_EQ(p.def.u.fs_d.value, double(p.def.u.fs_d.dephault)) << p.position;
    }
}

TEST_F(DeclaredControls, PopupsOfferTheirChoicesAndStartOnTheDefault) {
    const std::vector<std::string> modes = {"Original", "Color", "Dual Color", "Random Color", "Gradient"};
    const struct {
        int position;
        std::vector<std::string> choices;
        // Popup choices count from 1: for the color modes 3 means "Dual Color", and for Quality 2
        // means "High".
        int dephault;
    } rows[] = {
        {55, modes, 3},
        {62, modes, 3},
        {74, {"Add", "Screen", "Normal"}, 2},
        {77, {"Standard", "High", "Ultra", "Extreme"}, 2},
        {78, {"Shape Whole History", "Act From Their Time On"}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.position);
        const auto& p = host->params()[row.position];
        ASSERT_EQ(p.type(), PF_Param_POPUP);
        EXPECT_EQ(p.choices, row.choices);
        EXPECT_EQ(p.def.u.pd.num_choices, A_short(row.choices.size()));
        EXPECT_EQ(p.def.u.pd.dephault, row.dephault);
        // The current value must start out equal to the default, or a new instance would show
        // another choice than a reset one.
        EXPECT_EQ(p.def.u.pd.value, row.dephault);
    }
}

TEST_F(DeclaredControls, PointsAnglesColoursLayersAndFlags) {
    const auto& params = host->params();
    // Point defaults are 16.16 fixed-point percentages of the layer, so 50 << 16 is its middle and
    // 65 << 16 lies 65 % along.
    EXPECT_EQ(params[3].def.u.td.x_dephault, 50 << 16);
    EXPECT_EQ(params[3].def.u.td.y_dephault, 50 << 16);
    EXPECT_EQ(params[6].def.u.td.x_dephault, 65 << 16);
    EXPECT_EQ(params[6].def.u.td.x_value, 65 << 16);
    // Angles use the same 16.16 format in degrees: 90 << 16 is 90 degrees.
    EXPECT_EQ(params[4].def.u.ad.dephault, 90 << 16);
    EXPECT_EQ(params[7].def.u.ad.value, 270 << 16);
    const PF_Pixel dualB = params[58].def.u.cd.dephault;
    // The channels are compared in the order alpha, red, green, blue, so the leading 255 is the
    // opacity and not the red.
    EXPECT_EQ((std::array{dualB.alpha, dualB.red, dualB.green, dualB.blue}), (std::array<A_u_char, 4>{255, 255, 50, 150}));
    const PF_Pixel dualB2 = params[65].def.u.cd.value;
    EXPECT_EQ((std::array{dualB2.alpha, dualB2.red, dualB2.green, dualB2.blue}), (std::array<A_u_char, 4>{255, 50, 150, 255}));
    for (int layer : {2, 50}) {
        EXPECT_EQ(params[layer].type(), PF_Param_LAYER);
        EXPECT_EQ(params[layer].def.u.ld.dephault, PF_LayerDefault_NONE);
    }
    EXPECT_EQ(params[5].type(), PF_Param_CHECKBOX);
    EXPECT_EQ(params[5].def.u.bd.value, 0);
    EXPECT_EQ(params[5].checkboxLabel, "");
    // Only the checkbox is supervised; only the second source's controls skip the reveal.
    for (const auto& p : params) {
        // Supervision makes the host report changes of the checkbox at position 5, which is what
        // lets the module show and hide the controls at 6, 7 and 61.
        const PF_ParamFlags expected = p.position == 5 ? PF_ParamFlag_SUPERVISE
                                       : (p.position == 6 || p.position == 7 || p.position == 61)
                                           ? PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN
                                           : 0;
        // Compared as a whole, so an additional flag on any control fails as well as a missing
        // one.
        EXPECT_EQ(p.flags(), expected) << "position " << p.position;
        EXPECT_EQ(p.def.ui_flags, 0) << "position " << p.position;
    }
    EXPECT_EQ(params[61].type(), PF_Param_GROUP_START);
    EXPECT_EQ(params[61].name, "Second Source Color");
}

// The comparison covers the whole string up to its terminator, so a text cut short by the buffer
// would fail. The \r is the line break within the message.
TEST_F(DeclaredControls, AboutTextFitsTheMessageBuffer) {
    const standin::CommandResult about = host->about();
    EXPECT_EQ(about.err, PF_Err_NONE);
    EXPECT_STREQ(about.out.return_msg, "Zarnet v1.0.0\r2D Zarnet Simulation - GPU Navier-Stokes");
}

TEST_F(DeclaredControls, GlobalSetupDeclaresVersionAndFlags) {
    const PF_OutData& out = host->globalSetupOutput();
    EXPECT_EQ(out.my_version, 0x80601u);
    // After Effects compares these flags with the ones in the plug-in's PiPL resource, so a
    // deliberate change has to be made in both places.
    EXPECT_EQ(out.out_flags, 0x06000006);
    EXPECT_EQ(out.out_flags2, 0x08221480);
    EXPECT_EQ(host->registeredName(), "Zarnet");
    // The counterpart of a host without the basic suite, where the id stays 0.
    EXPECT_NE(host->registeredPluginId(), 0);
}

// Returns 0 when the data is not eight bytes long. A function with a return value cannot use
// ASSERT, so the size test before the copy keeps memcpy inside the buffer, and 0 cannot pass for a
// real id because those start at 1.
int64_t instanceId(const standin::EffectInstance& fx) {
    const std::vector<std::uint8_t> bytes = fx.sequenceDataBytes();
    EXPECT_EQ(bytes.size(), 8u);
    int64_t id = 0;
    if (bytes.size() == 8) std::memcpy(&id, bytes.data(), 8);
    return id;
}

TEST_F(DeclaredControls, InstanceIdsAreConsecutiveAndSurviveARestore) {
    auto first = host->createInstance();
    auto second = host->createInstance();
    const int64_t a = instanceId(first);
    // Only a lower bound, because instances made by other tests in the same process may have used
    // up numbers already.
    EXPECT_GE(a, 1);
    EXPECT_EQ(instanceId(second), a + 1);

    // Re-setup with stored data keeps the stored id, also on a later re-setup.
    std::vector<std::uint8_t> stored(8, 0);
    // On a little-endian machine the first byte is the lowest one, so these eight bytes read as
    // the id 42.
    stored[0] = 42;
    auto restored = host->restoreInstance(stored);
    EXPECT_EQ(restored.setupResult(), PF_Err_NONE);
    EXPECT_EQ(instanceId(restored), 42);
    // A second setup on the live instance must find its own data and keep it instead of drawing a
    // new number.
    EXPECT_EQ(restored.resetup().err, PF_Err_NONE);
    EXPECT_EQ(instanceId(restored), 42);
    // Without stored data it gets a new one.
    auto fresh = host->restoreInstance(std::nullopt);
    // The value a + 2 also shows that restoring id 42 neither consumed a number nor moved the
    // counter to 43.
    EXPECT_EQ(instanceId(fresh), a + 2);

    // Set down explicitly, while the object still exists, so that the cleared handle can be
    // observed.
    EXPECT_EQ(second.setdown().err, PF_Err_NONE);
    EXPECT_EQ(second.sequenceData(), nullptr);
    EXPECT_TRUE(strictHostHappy(*host));
}

// Stored data of another size (another version, a damaged project) is
// replaced by a fresh id, never read past its end.
TEST_F(DeclaredControls, StoredDataOfAnotherSizeGetsAFreshId) {
    // The temporary instance is used only to learn where the counter stands. The first restore
    // below must receive the number right after it.
    int64_t next = instanceId(host->createInstance()) + 1;
    // Empty, too short and too long. Only exactly eight bytes count as a stored id; the first
    // eight of twelve are not taken.
    for (std::size_t size : {0u, 3u, 12u}) {
        auto restored = host->restoreInstance(std::vector<std::uint8_t>(size, 0xab));
        EXPECT_EQ(restored.setupResult(), PF_Err_NONE) << size;
        ASSERT_EQ(restored.sequenceDataBytes().size(), 8u) << size;
        // The increment in the expected value requires that each replacement draws exactly one
        // number.
        EXPECT_EQ(instanceId(restored), next++) << size;
        // Pre-render ends its identity with the instance id, so this exercises the replaced data
        // in use.
        EXPECT_EQ(restored.preRenderOnly().preRenderErr, PF_Err_NONE) << size;
    }
    // When no new handle can be had, the short one is dropped all the same.
    host->faults().newHandleFails = true;
    auto failed = host->restoreInstance(std::vector<std::uint8_t>(3, 0xab));
    // Clears the faults before anything is checked, because the suite's other tests use the same
    // host.
    host->faults() = {};
    EXPECT_EQ(failed.setupResult(), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(failed.sequenceData(), nullptr);
    EXPECT_TRUE(strictHostHappy(*host));
}

// Uses a host of its own instead of the suite's, so the fault ends with this test. Here no stored
// data is involved: the very first allocation fails.
TEST(InstanceSetup, NoHandleIsOutOfMemory) {
    auto host = loadedHost();
    host->faults().newHandleFails = true;
    auto fx = host->createInstance();
    EXPECT_EQ(fx.setupResult(), PF_Err_OUT_OF_MEMORY);
}

// ---- visibility ----

struct VisibilityCase {
    const char* name;
    HostOptions options;
    bool enabled;
    // Three outcomes need an optional: hidden, shown, and never touched. A plain bool could not
    // tell a control that was deliberately shown from one the module left alone.
    std::optional<bool> second;  // hidden flag of 6, 7 and 61; nullopt: never set
    std::optional<bool> speed;   // hidden flag of 20
};

// Each case runs one UI update on a fresh host. With an AEGP id the second source's controls are
// hidden exactly when the checkbox is off, and position 20 is hidden either way. Without an id,
// without the utility suite or in Premiere Pro no flag is set, and that still counts as success.
TEST(ParamVisibility, SecondSourceFollowsTheCheckboxAndTheSimulationSpeedStaysHidden) {
    HostOptions premiere;
    premiere.app = HostApp::PremierePro;
    HostOptions noRegistration;
    noRegistration.registerWithAegpFails = true;
    HostOptions noUtility;
    noUtility.missingSuites = {{"AEGP Utility Suite", -1}};
    const VisibilityCase cases[] = {
        {"off", {}, false, true, true},
        {"on", {}, true, false, true},
        {"Premiere Pro", premiere, false, std::nullopt, std::nullopt},
        {"no AEGP id", noRegistration, false, std::nullopt, std::nullopt},
        {"no utility suite", noUtility, false, std::nullopt, std::nullopt},
    };
    // Keeps the module loaded and registered throughout, so what a set-up
    // leaves behind meets the next one (found by fuzzing: a stale AEGP id).
    const auto registered = loadedHost();
    for (const VisibilityCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = loadedHost(c.options);
        auto fx = host->createInstance();
        fx.setValue(ID_ENABLE_POINT2, standin::ParamValue::number(c.enabled ? 1 : 0));
        EXPECT_EQ(fx.updateParamsUi().err, PF_Err_NONE);
        // Compares two optionals, so nullopt matches only a flag that was never set, not one set
        // to false.
        for (int position : {6, 7, 61}) EXPECT_EQ(fx.hidden(position), c.second) << position;
        EXPECT_EQ(fx.hidden(20), c.speed);
        // Positions 19 and 29 are also named "Speed". They must stay untouched, so the control to
        // hide has to be picked by position and not by its name.
        EXPECT_EQ(fx.hidden(19), std::nullopt);
        EXPECT_EQ(fx.hidden(29), std::nullopt);
        // Hiding follows from the checkbox, so it must not add steps of its own to the user's undo
        // history.
        for (const auto& call : fx.dynamicFlagCalls()) EXPECT_FALSE(call.undoable);
        EXPECT_TRUE(strictHostHappy(*host));
    }
}

// A suite the host lacks is reported, and no host object is left behind
// (found by fuzzing: the effect handle was never disposed).
TEST(ParamVisibility, AMissingSuiteLeavesNothingBehind) {
    // Unlike a missing utility suite, which quietly skips the update, the loss of any of these
    // three is returned as an error. By then host objects may already be held, and they must be
    // given back on the way out.
    for (const char* suite : {"AEGP Effect Suite", "AEGP Stream Suite", "AEGP Dynamic Stream Suite"}) {
        SCOPED_TRACE(suite);
        HostOptions options;
        options.missingSuites = {{suite, -1}};
        auto host = loadedHost(options);
        auto fx = host->createInstance();
        EXPECT_EQ(fx.updateParamsUi().err, PF_Err_BAD_CALLBACK_PARAM);
        // Even the control that is normally hidden in both checkbox states stays untouched when
        // the update fails.
        EXPECT_EQ(fx.hidden(20), std::nullopt);
        EXPECT_TRUE(strictHostHappy(*host));
    }
}

TEST(ParamVisibility, TogglingTheCheckboxShowsAndHidesAgain) {
    auto host = loadedHost();
    auto fx = host->createInstance();
    fx.setValue(ID_ENABLE_POINT2, standin::ParamValue::number(1));
    // The argument is the position of the changed control; 5 is the checkbox.
    const standin::CommandResult on = fx.userChangedParam(5);
    EXPECT_EQ(on.err, PF_Err_NONE);
    // Compares with the full mask because both bits must be set. A test for nonzero would pass
    // with just one of them.
    EXPECT_EQ(on.out.out_flags & 0x420000, 0x420000);
    EXPECT_EQ(fx.hidden(6), false);
    fx.setValue(ID_ENABLE_POINT2, standin::ParamValue::number(0));
    fx.userChangedParam(5);
    // Goes from shown back to hidden on the same instance, so the flag is written again on each
    // toggle and not just the first time.
    EXPECT_EQ(fx.hidden(6), true);
    EXPECT_EQ(fx.hidden(61), true);

    // Another control changes nothing but still asks for a refresh; so does a missing extra record.
    fx.setValue(ID_ENABLE_POINT2, standin::ParamValue::number(1));
    const standin::CommandResult other = fx.userChangedParam(10);
    EXPECT_EQ(other.out.out_flags & 0x420000, 0x420000);
    // The checkbox is already on again, yet the control stays hidden: the update is triggered by
    // which control changed, not by the checkbox's current value.
    EXPECT_EQ(fx.hidden(6), true);
    // Without the extra record the module cannot tell which control changed, so it has to check
    // for the record before reading it.
    EXPECT_EQ(fx.userChangedParamWithoutExtra().out.out_flags & 0x420000, 0x420000);
    EXPECT_TRUE(strictHostHappy(*host));
}

TEST(ParamVisibility, AMissingStreamSuiteIsReportedAndSkipsTheRefreshFlags) {
    HostOptions options;
    options.missingSuites = {{"AEGP Stream Suite", -1}};
    auto host = loadedHost(options);
    auto fx = host->createInstance();
    EXPECT_EQ(fx.updateParamsUi().err, PF_Err_BAD_CALLBACK_PARAM);
    const standin::CommandResult changed = fx.userChangedParam(5);
    EXPECT_EQ(changed.err, PF_Err_BAD_CALLBACK_PARAM);
    // Neither of the two refresh bits may be set once the update has failed, whereas a change of
    // an unrelated control sets both.
    EXPECT_EQ(changed.out.out_flags & 0x420000, 0);
    EXPECT_TRUE(strictHostHappy(*host));  // the effect handle was still disposed
}

}  // namespace
}  // namespace zarnet::testing
