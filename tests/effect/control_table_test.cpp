// The control table against what the module does with each control: from
// the declared defaults, a value other than the default changes the
// arguments the step binds (for a look control: those the shading binds),
// and a control the simulation reads forces a restart while a look control
// does not. A swapped field, a dropped argument or a control left out of the
// restart rule fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "gpu/controls.h"
#include "gpu/emitter_steps.h"
#include "gpu/grid_edges.h"
#include "gpu/shade.h"
#include "gpu/sim_state_key.h"
#include "gpu/step.h"
#include "host/default_settings.h"
#include "host/param_table.h"
#include "pipeline/param_snapshot.h"
#include "pipeline/render_plan.h"
#include "tests/support/cl_recorder.h"

namespace zarnet::test {
namespace {

constexpr int32_t WIDTH = 320;
constexpr int32_t HEIGHT = 180;

// A host value other than the declared default, inside the declared range.
PF_ParamDef otherValue(int32_t position) {
    const Control& c = controlAt(position);
    PF_ParamDef def = declaredParam(position);
    switch (c.kind) {
    case ControlKind::FLOAT_SLIDER:
        def.u.fs_d.value = c.dephault < c.maximum ? (c.dephault + c.maximum) / 2 : (c.dephault + c.minimum) / 2;
        break;
    case ControlKind::POPUP:
        def.u.pd.value = def.u.pd.dephault % c.choiceCount + 1;
        break;
    case ControlKind::CHECKBOX:
        def.u.bd.value = def.u.bd.dephault ? 0 : 1;
        break;
    case ControlKind::ANGLE:
        def.u.ad.value = def.u.ad.dephault + (45 << 16);
        break;
    case ControlKind::COLOR:
        def.u.cd.value.green = A_u_char(def.u.cd.value.green ^ 0x40);
        break;
    case ControlKind::POINT:
        // In layer pixels, as the host hands points over.
        def.u.td.x_value = 100 << 16;
        def.u.td.y_value = 40 << 16;
        break;
    default:
        break;
    }
    return def;
}

const SnapshotRow& rowAt(int32_t position) {
    for (const SnapshotRow& row : snapshotTable())
        if (row.position == position) return row;
    throw std::invalid_argument("no snapshot row");
}

// The declared defaults with turbulence on, so that its size and speed have
// a pass that reads them. (Cell Life stays off: from 0, its change turns the
// age passes on.)
SimSettings baseSettings() {
    SimSettings s = defaultSimSettings(WIDTH, HEIGHT);
    s.turb_strength = 0.4f;
    return s;
}

struct Recorded {
    std::vector<cl_kernel> kernels;
    std::vector<std::vector<unsigned char>> args;  // every dispatch's argument bytes, one after the other
    bool operator==(const Recorded&) const = default;
};

Recorded recorded(const ClRecorder& recorder) {
    Recorded r;
    for (const RecordedDispatch& d : recorder.dispatches) {
        r.kernels.push_back(d.kernel);
        std::vector<unsigned char> bytes;
        for (const RecordedArg& arg : d.args) bytes.insert(bytes.end(), arg.bytes.begin(), arg.bytes.end());
        r.args.push_back(bytes);
    }
    return r;
}

// One step at frame 3 with dt from the settings' simulation speed, as the frame render gives it.
Recorded stepArgs(const SimSettings& s) {
    ClRecorder recorder;
    SolverContext ctx = fakeReadyContext();
    const float dt = s.simSpeed * FRAME_DURATION;
    EXPECT_EQ(step(ctx, dt, 3 * dt, s), CL_SUCCESS);
    return recorded(recorder);
}

Recorded shadeArgs(const SimSettings& s) {
    ClRecorder recorder;
    SolverContext ctx = fakeReadyContext();
    std::vector<unsigned char> pixels(std::size_t(WIDTH) * HEIGHT * 4);
    EXPECT_EQ(renderToOutput(ctx, pixels.data(), WIDTH, HEIGHT, WIDTH * 4, 4, s), CL_SUCCESS);
    return recorded(recorder);
}

bool restarts(const SimSettings& a, const SimSettings& b) {
    const DeviceMaps maps{};
    const float dt = a.simSpeed * FRAME_DURATION;
    if (!sameStateKey(simStateKey(a, dt, GRID_N, maps), simStateKey(b, b.simSpeed * FRAME_DURATION, GRID_N, maps)))
        return true;
    // The emitters are compared step by step.
    return !sameEmitters(emittersAt(a, {}, 0), emittersAt(b, {}, 0));
}

TEST(ControlTable, EveryControlReachesItsPassAndTheRestartRule) {
    const SimSettings base = baseSettings();
    const Recorded baseStep = stepArgs(base);
    const Recorded baseShade = shadeArgs(base);
    int checked = 0;
    for (int32_t position = 1; position <= CONTROL_COUNT; ++position) {
        const Control& c = controlAt(position);
        if (c.conversion == Conversion::NONE || c.reader == Reader::PLAN) continue;
        SCOPED_TRACE(testing::Message() << "ID " << c.id << " " << c.name);
        SimSettings changed = base;
        applySnapshotRow(rowAt(position), otherValue(position), changed);
        ASSERT_NE(std::memcmp(&changed, &base, sizeof base), 0) << "the other value fills no field";
        if (c.reader == Reader::LOOK) {
            EXPECT_NE(shadeArgs(changed), baseShade) << "the shading does not read it";
            EXPECT_EQ(stepArgs(changed), baseStep) << "a look control reaches the step";
            EXPECT_FALSE(restarts(base, changed));
        } else {
            EXPECT_NE(stepArgs(changed), baseStep) << "no pass of the step reads it";
            EXPECT_TRUE(restarts(base, changed));
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// Animated Controls changes how values are gathered, not what a step of
// constant values does: the step, the shading and the restart rule ignore it.
TEST(ControlTable, AnimatedControlsAloneChangesNoPass) {
    const SimSettings base = baseSettings();
    EXPECT_EQ(base.animatedControls, ANIMATED_WHOLE_HISTORY) << "the default keeps saved projects' frames";
    SimSettings changed = base;
    applySnapshotRow(rowAt(CONTROL_COUNT), otherValue(CONTROL_COUNT), changed);
    EXPECT_EQ(changed.animatedControls, ANIMATED_FROM_THEIR_TIME);
    EXPECT_EQ(stepArgs(changed), stepArgs(base));
    EXPECT_EQ(shadeArgs(changed), shadeArgs(base));
    EXPECT_FALSE(restarts(base, changed));
}

// IDs are what projects store: each once, and the 77 of old where they were.
TEST(ControlTable, IdsAreUniqueAndTheNewOneComesLast) {
    std::vector<int32_t> seen;
    for (const Control& c : CONTROLS) {
        EXPECT_EQ(std::count(seen.begin(), seen.end(), c.id), 0) << c.id;
        seen.push_back(c.id);
    }
    EXPECT_EQ(controlAt(33).id, 34);
    EXPECT_EQ(controlAt(34).id, 33);
    EXPECT_EQ(controlAt(77).id, 77);
    EXPECT_EQ(controlAt(78).id, 78);
    EXPECT_STREQ(controlAt(78).name, "Animated Controls");
}

}  // namespace
}  // namespace zarnet::test
