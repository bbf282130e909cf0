// Frames the solver simulates again from frame 0: a keyed control the
// simulation reads, under "Shape Whole History", gives each frame where its
// value moves a history of its own. The program says so once before the
// first frame, and the time left counts those frames' steps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/controls.h"
#include "program_run.h"
#include "render/cli/progress.h"
#include "render/params/declared_controls.h"
#include "render/params/param_settings.h"
#include "render/params/restart_rule.h"
#include "standin/host.h"
#include "test_layers.h"

namespace zarnet::test {
namespace {

// Builds an animated entry from (frame, value) pairs, kept in the order given. Values stay text,
// so one helper serves numbers, popup choices and points such as "10,10".
ParamEntry keyed(const std::string& name, std::vector<std::pair<double, std::string>> keys) {
    ParamEntry e;
    e.key = name;
    e.animated = true;
    for (auto& [frame, value] : keys) e.keys.push_back({frame, value});
    return e;
}

// Gives the value as a single key at frame 0 and leaves the animated flag untouched, unlike
// keyed().
ParamEntry constant(const std::string& name, const std::string& value) {
    ParamEntry e;
    e.key = name;
    e.keys.push_back({0, value});
    return e;
}

// The effect's own division of its controls is the fact the rule must follow.
TEST(RestartRule, SortsEveryControlAsTheEffectReadsIt) {
    // Walks the effect's own table rather than a list kept here, so a control added there is
    // checked without a change to this test.
    for (const Control& c : CONTROLS) {
        SCOPED_TRACE("ID " + std::to_string(c.id) + " " + c.name);
        const ControlUse use = controlUse(c.id);
        switch (c.reader) {
            case Reader::STEP: EXPECT_EQ(use, ControlUse::step); break;
            case Reader::GRID: EXPECT_EQ(use, ControlUse::grid); break;
            case Reader::LOOK: EXPECT_EQ(use, ControlUse::look); break;
            case Reader::PATH: EXPECT_EQ(use, ControlUse::path); break;
            case Reader::PLAN: EXPECT_EQ(use, ControlUse::plan); break;
            // Only layer controls are held to ControlUse::none; for other kinds with this reader
            // the loop accepts whatever use the rule reports.
            case Reader::NONE:
                if (c.kind == ControlKind::LAYER) {
                    EXPECT_EQ(use, ControlUse::none);
                }
                break;
        }
    }
}

TEST(RestartRule, KeyedStepControlsRestartOnlyWhereTheyMoveUnderWholeHistory) {
    const ParamTable table = declaredTable();
    struct Case {
        const char* name;
        std::vector<ParamEntry> params;
        // A frame belongs here when the value differs from the frame before. Keys 2 and 5 going
        // from 0 to 30 give 3, 4 and 5: frame 2 still has the 0 held before it, and from 6 on the
        // 30 stays.
        std::vector<int64_t> restarting;  // frames of 0-9 simulated again
        // Labels expected in the warning. This is separate from the restarting frames: keyed
        // Quality restarts frame 6 yet is not named, since switching the mode would not avoid it.
        std::vector<std::string> named;
    };
    const std::string windX = "\"Physics/Wind X\" (ID 22)";
    const std::vector<Case> cases = {
        {"Wind X keyed 2-5: the frames where it moves",
         {keyed("Wind X", {{2, "0"}, {5, "30"}})}, {3, 4, 5}, {windX}},
        {"the same keys acting from their time on", {keyed("Wind X", {{2, "0"}, {5, "30"}}),
                                                       constant("Animated Controls", "2")}, {}, {}},
        {"keys of one value", {keyed("Wind X", {{2, "10"}, {5, "10"}})}, {}, {}},
        {"a held popup changes once", {keyed("Color/Color Mode", {{0, "1"}, {4, "3"}})}, {4},
         {"\"Color/Color Mode\" (ID 55)"}},
        {"a look control", {keyed("Shading", {{0, "0"}, {9, "100"}})}, {}, {}},
        {"a source point", {keyed("Source Point", {{0, "10,10"}, {9, "100,50"}})}, {}, {}},
        {"Quality restarts in either mode, but no mode spares it",
         {keyed("Quality", {{0, "1"}, {6, "3"}}), constant("Animated Controls", "2")}, {6}, {}},
    };
    const FrameList frames = frameRange(0, 9);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SimulationRestarts r = findRestarts(resolveParams(table, c.params, {}), frames);
        std::vector<int64_t> restarting;
        // The flags run parallel to the frame list, so they are indexed by position and then
        // turned back into frame numbers.
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (r.frames[i]) restarting.push_back(frames[i]);
        EXPECT_EQ(restarting, c.restarting);
        EXPECT_EQ(r.controls, c.named);
        // However many frames restart, there is at most one warning, and none when no control is
        // named.
        EXPECT_EQ(restartWarnings(r, frames).size(), c.named.empty() ? 0u : 1u);
    }
}

TEST(RestartRule, AMovingLayerRestartsWhereItMovesInEitherMode) {
    // Only x changes, from 10 to 40 between frames 2 and 5, which is enough to count as movement.
    LayerSpec moving;
    moving.positionKeys = {{2, {10, 10}}, {5, {40, 10}}};
    // Two keys of equal scale: having keys must not count as moving, so this layer may not appear
    // in the result.
    LayerSpec held;
    held.scaleKeys = {{0, {80, 80}}, {9, {80, 80}}};
    const FrameList frames = frameRange(0, 9);
    // No parameters are passed, so the restarts can come from the layers alone. The null entry
    // checks that an absent layer is accepted and adds nothing.
    const SimulationRestarts r =
        findRestarts({}, frames, {{"the collider layer", &moving}, {"the source layer", &held}, {"none", nullptr}});
    std::vector<int64_t> restarting;
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (r.frames[i]) restarting.push_back(frames[i]);
    EXPECT_EQ(restarting, (std::vector<int64_t>{3, 4, 5}));
    EXPECT_EQ(r.layers, std::vector<std::string>{"the collider layer"});
    // 1, 1, 1, then 4, 5 and 6 from frame 0, then 1 each: 22.
    EXPECT_TRUE(r.controls.empty());
    const auto said = restartWarnings(r, frames);
    // Stops the test here if the count is wrong, because said[0] is read next.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("the collider layer moves"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("3 of 10 frames are simulated again from frame 0 (22 simulation steps instead of 10)"),
              std::string::npos)
        << said[0];
}

TEST(RestartRule, ARestartingFrameCountsAllItsSteps) {
    // Frames 0-4 with 2 and 3 simulated again: 1, 1, then 3 and 4, then 1.
    EXPECT_EQ(plannedSteps({0, 1, 2, 3, 4}, {false, false, true, true, false}),
              (std::vector<double>{1, 1, 3, 4, 1}));
    // The first frame also pays for the steps leading to it: frame 10 takes steps 0 to 10, which
    // is 11. Frame 20 restarts and takes 21, where going on from frame 10 would take 10.
    EXPECT_EQ(plannedSteps({10, 20}, {false, true}), (std::vector<double>{11, 21}));
}

TEST(RestartRule, TheProgramSaysItOnceBeforeTheFirstFrame) {
    const auto dir = freshFolder("restart_warning");
    // The scene leaves Animated Controls unset, so the warning has to appear under the default
    // mode.
    writeText(dir / "keyed.json",
              R"({"width": 64, "height": 36, "frames": "0-5",
                  "parameters": {"Wind X": {"keyframes": [{"frame": 1, "value": 0}, {"frame": 4, "value": 30}]}}})");
    // Both progress forms must carry the same warning on stderr; each run writes to its own
    // folder.
    for (const char* form : {"text", "json"}) {
        SCOPED_TRACE(form);
        const auto r = runRender({"keyed.json", "--progress", form, "--out", std::string("out_") + form}, dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto warning = r.err.find("keyframed under Animated Controls");
        ASSERT_NE(warning, std::string::npos) << r.err;
        // Searching from one past the first match finds only a second occurrence.
        EXPECT_EQ(r.err.find("keyframed under", warning + 1), std::string::npos) << "said twice:\n" << r.err;
        // "keyframed" itself contains "frame" three characters in, so this holds exactly when the
        // word appears nowhere earlier in the output, progress lines included.
        EXPECT_LT(warning, r.err.find("frame")) << r.err;
        // Frames 2, 3 and 4 again from 0: 1 + 1 + 3 + 4 + 5 + 1 steps.
        EXPECT_NE(r.err.find("3 of 6 frames are simulated again from frame 0 (15 simulation steps instead of 6)"),
                  std::string::npos)
            << r.err;
    }
    // The same scene with the mode overridden on the command line, by its label instead of its
    // number: the keys stay, but the warning must go.
    const auto spared = runRender({"keyed.json", "--set", "Animated Controls=Act From Their Time On", "--out", "o"}, dir);
    ASSERT_EQ(spared.exitCode, 0) << spared.err;
    EXPECT_EQ(spared.err.find("keyframed under"), std::string::npos) << spared.err;
}

}  // namespace
}  // namespace zarnet::test
