// Frames through the module: what pre-render declares and mixes into the
// cache identity, what smart render checks out and in, and how missing host
// pieces degrade.

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/effect/module_fixture.h"

namespace zarnet::testing {
namespace {

using standin::FrameResult;
using standin::Layer;
using standin::ParamValue;

// Copies the bytes instead of casting the pointer, so the offset needs no alignment. Nothing
// checks the range: the caller must know that four bytes exist from that offset.
int32_t int32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
// The conversion keeps the bit pattern, so a value with its top bit set compares as a large
// unsigned number instead of a negative one.
uint32_t uint32At(const std::vector<std::uint8_t>& bytes, std::size_t at) { return uint32_t(int32At(bytes, at)); }
// In a 12-byte identity the id starts at offset 4, which is not a multiple of 8, so a direct
// 64-bit load could be misaligned. Eight bytes must exist from the offset.
int64_t int64At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    int64_t v = 0;
    std::memcpy(&v, bytes.data() + at, 8);
    return v;
}

// Gives each test a new instance on the suite's shared host. State put on the host, such as faults
// or violations, outlives a test, while values set on the instance do not.
class FrameTest : public SharedHostTest {
protected:
    void SetUp() override {
        // Violations left by an earlier test would otherwise fail this one in TearDown.
        host->clearViolations();
        fx.emplace(host->createInstance());
        fx->setInputLayer(Layer::solid(320, 180));
        fx->setValue(ID_QUALITY, ParamValue::number(1));
    }
    void TearDown() override {
        // The instance goes first, so whatever the host records while it is destroyed still counts
        // in the check below.
        fx.reset();
        EXPECT_TRUE(strictHostHappy(*host));
    }
    // The sequence data starts with the same eight bytes that end each frame identity.
    int64_t instanceId() const { return int64At(fx->sequenceDataBytes(), 0); }

    std::optional<standin::EffectInstance> fx;
};

// The 16 bytes are the frame index (4), a value for the first source's path (4) and the instance
// id (8). A second enabled source adds four more before the id.
TEST_F(FrameTest, IdentityOfFrameZeroAtTheCentre) {
    const FrameResult frame = fx->preRenderOnly({.frame = 0});
    EXPECT_EQ(frame.preRenderErr, PF_Err_NONE);
    ASSERT_EQ(frame.identity.size(), 16u);
    EXPECT_EQ(int32At(frame.identity, 0), 0);
    EXPECT_EQ(uint32At(frame.identity, 4), 0x7B7697CDu);  // the single pair (0.5, 0.5)
    EXPECT_EQ(int64At(frame.identity, 8), instanceId());
    EXPECT_TRUE(frame.preRenderDataDeleted);  // an abandoned frame's plan is released by the host
}

struct FrameTimeCase {
    // A double, because the host can ask for times between whole frames.
    double frame;
    int32_t index;
    std::size_t identityBytes;  // no path before frame 0
    int pointCheckouts;         // Source Point samples
};

// The path runs from frame 0 to the truncated index. Frame 2.5 gives index 2 and samples 0, 1 and
// 2, so with the snapshot's own sample there are 4 checkouts. Frame -0.5 truncates to 0 and has
// one path sample, hence 2. Frame -1 has none, which leaves 1 checkout and an identity four bytes
// shorter.
TEST_F(FrameTest, FrameIndexTruncatesTowardZeroAndNegativeFramesHaveNoPath) {
    const FrameTimeCase cases[] = {
        {2, 2, 16, 4}, {2.5, 2, 16, 4}, {2.99, 2, 16, 4}, {-0.5, 0, 16, 2}, {-1, -1, 12, 1}, {-3.5, -3, 12, 1},
    };
    for (const FrameTimeCase& c : cases) {
        SCOPED_TRACE(c.frame);
        const FrameResult frame = fx->preRenderOnly({.frame = c.frame});
        EXPECT_EQ(frame.preRenderErr, PF_Err_NONE);
        ASSERT_EQ(frame.identity.size(), c.identityBytes);
        EXPECT_EQ(int32At(frame.identity, 0), c.index);
        // Counted from the end, because the id starts at 8 with a path value and at 4 without one.
        EXPECT_EQ(int64At(frame.identity, c.identityBytes - 8), instanceId());
        int pointCheckouts = 0;
        // The comparison adds 1 for each checkout at position 3, the Source Point, and 0 for the
        // others.
        for (const auto& checkout : frame.paramCheckouts) pointCheckouts += checkout.position == 3;
        EXPECT_EQ(pointCheckouts, c.pointCheckouts);  // the snapshot's one plus one per path frame
    }
}

TEST_F(FrameTest, PreRenderDeclaresTheTwoLayersWholeAndSnapshotsFiftyFourControls) {
    const FrameResult frame = fx->preRenderOnly({.frame = 1});
    ASSERT_EQ(frame.layerCheckouts.size(), 3u);
    EXPECT_EQ(frame.layerCheckouts[0].position, 0);
    EXPECT_EQ(frame.layerCheckouts[0].checkoutId, 0);
    // Each pair is a parameter position and the checkout id expected with it.
    const A_long sides[][2] = {{2, 2}, {50, 50}};
    // Checkout 0 is the input layer, so the source and collider layers are entries 1 and 2.
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(frame.layerCheckouts[k + 1].position, sides[k][0]);
        EXPECT_EQ(frame.layerCheckouts[k + 1].checkoutId, sides[k][1]);
        const PF_LRect& r = frame.layerCheckouts[k + 1].request.rect;
        // The requested rectangle reaches far past a 320 by 180 layer on all sides, so the request
        // does not depend on the layer's size or on the frame.
        EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}), (std::array<A_long, 4>{-8192, -8192, 8192, 8192}));
    }
    EXPECT_EQ(frame.preRenderOutput.result_rect.right - frame.preRenderOutput.result_rect.left, 320);
    EXPECT_EQ(frame.paramCheckouts.size(), 54u + 2u);  // the snapshot and two path samples
}

// Two animations that agree at the current frame and differ earlier.
ParamValue centre() { return ParamValue::point(160, 90); }

// Each step alters the animation before frame 3 and leaves the value at frame 3 alone. The smoke
// depends on the earlier path, so an identity built from the current value alone would let a stale
// cached frame pass for the new one.
TEST_F(FrameTest, EarlierMotionOfEitherEnabledSourceChangesTheIdentity) {
    const auto identityAt3 = [&] { return fx->preRenderOnly({.frame = 3}).identity; };
    const std::vector<std::uint8_t> still = identityAt3();
    ASSERT_EQ(still.size(), 16u);

    fx->setKeyframe(ID_SOURCE_POINT, 0, ParamValue::point(10, 10));
    // This key equals the untouched default at the centre, so only the frames before 3 differ from
    // the still case.
    fx->setKeyframe(ID_SOURCE_POINT, 3, centre());
    const std::vector<std::uint8_t> moved = identityAt3();
    EXPECT_EQ(int32At(moved, 0), 3);
    EXPECT_NE(uint32At(moved, 4), uint32At(still, 4));

    // Source Point 2 counts only while the second source is on.
    fx->setKeyframe(ID_SOURCE_POINT2, 0, ParamValue::point(300, 20));
    fx->setKeyframe(ID_SOURCE_POINT2, 3, centre());
    // The second point now moves as well, yet the whole identity stays equal because its checkbox
    // is still off.
    EXPECT_EQ(identityAt3(), moved);

    fx->setValue(ID_ENABLE_POINT2, ParamValue::number(1));
    const std::vector<std::uint8_t> enabled = identityAt3();
    // 4 bytes of index, 4 for each of the two paths and 8 of id make 20. The second path's value
    // is at offset 8 and the id moves to 12.
    ASSERT_EQ(enabled.size(), 20u);
    EXPECT_EQ(uint32At(enabled, 4), uint32At(moved, 4));
    // Frames 0 and 3 keep their keys; only the path between them bends.
    fx->setKeyframe(ID_SOURCE_POINT2, 1, ParamValue::point(100, 100));
    const std::vector<std::uint8_t> secondMoved = identityAt3();
    ASSERT_EQ(secondMoved.size(), 20u);
    EXPECT_NE(uint32At(secondMoved, 8), uint32At(enabled, 8));
    EXPECT_EQ(int64At(secondMoved, 12), instanceId());
}

TEST_F(FrameTest, TwoInstancesDifferOnlyInTheirId) {
    auto other = host->createInstance();
    // Quality stays at its default here while the fixture sets it to 1, so the equal leading bytes
    // also show that Quality is not mixed into the identity.
    other.setInputLayer(Layer::solid(320, 180));
    const auto a = fx->preRenderOnly({.frame = 2}).identity;
    const auto b = other.preRenderOnly({.frame = 2}).identity;
    // Must be an ASSERT: the three-iterator std::equal below reads as many bytes from b as it
    // takes from a.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(std::equal(a.begin(), a.end() - 8, b.begin()));
    EXPECT_NE(int64At(a, a.size() - 8), int64At(b, b.size() - 8));
}

TEST_F(FrameTest, ChecksInTheLayersItUsesAndOnlyThose) {
    const FrameResult none = fx->renderFrame({.frame = 0});
    EXPECT_EQ(none.renderErr, PF_Err_NONE);
    EXPECT_TRUE(none.pixelCheckins.empty());
    // The input layer is checked out under id 0 but is not among the check-ins, here or with both
    // layers set.
    EXPECT_EQ(none.pixelCheckouts, std::vector<A_long>{0});

    const int source = fx->addLayer(Layer::solid(320, 180, {1, 1, 1, 1}));
    const int collider = fx->addLayer(Layer::solid(320, 180, {1, 0, 0, 0}));
    fx->setValue(ID_SOURCE_LAYER, ParamValue::layer(source));
    fx->setValue(ID_COLLIDER_LAYER, ParamValue::layer(collider));
    const FrameResult both = fx->renderFrame({.frame = 0});
    EXPECT_EQ(both.renderErr, PF_Err_NONE);
    EXPECT_EQ(both.pixelCheckouts, (std::vector<A_long>{0, 2, 50}));
    EXPECT_EQ(both.pixelCheckins, (std::vector<A_long>{2, 50}));
    EXPECT_TRUE(both.preRenderDataDeleted);

    // A collider whose pixels cannot be had is still checked in; a source that failed is not.
    host->faults().layerPixelsCheckout = {{2, PF_Err_OUT_OF_MEMORY}, {50, PF_Err_OUT_OF_MEMORY}};
    // The faults are keyed by checkout id, 2 for the source and 50 for the collider. Losing both
    // still gives a successful frame.
    const FrameResult failed = fx->renderFrame({.frame = 0});
    // The host is shared by the suite, so a fault left in place would reach the following tests.
    host->faults().layerPixelsCheckout.clear();
    EXPECT_EQ(failed.renderErr, PF_Err_NONE);
    EXPECT_EQ(failed.pixelCheckins, std::vector<A_long>{50});
}

TEST_F(FrameTest, FailedCheckoutsEndTheFrameWithTheirError) {
    // The key is the parameter's position, not its id: Dissipation stands at position 34 and has
    // id 33.
    host->faults().paramCheckout = {{34, PF_Err_OUT_OF_MEMORY}};  // Dissipation, late in the snapshot
    const FrameResult snapshot = fx->preRenderOnly({.frame = 1});
    host->faults().paramCheckout.clear();
    EXPECT_EQ(snapshot.preRenderErr, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(snapshot.identity.size(), 16u);  // the path and identity still follow

    host->faults().layerCheckout = {{0, PF_Err_OUT_OF_MEMORY}};  // the input layer
    const FrameResult input = fx->renderFrame({.frame = 1});
    host->faults().layerCheckout.clear();
    EXPECT_EQ(input.preRenderErr, PF_Err_OUT_OF_MEMORY);
    EXPECT_FALSE(input.rendered);
    // Pre-render fails before it hands over a plan, so the host has nothing to render with and
    // nothing to delete.
    EXPECT_EQ(input.preRenderOutput.pre_render_data, nullptr);

    // This fault strikes in render, after pre-render has succeeded, so a plan exists and has to be
    // released despite the error.
    host->faults().outputCheckout = PF_Err_OUT_OF_MEMORY;
    const FrameResult output = fx->renderFrame({.frame = 1});
    host->faults().outputCheckout = PF_Err_NONE;
    EXPECT_EQ(output.renderErr, PF_Err_OUT_OF_MEMORY);
    EXPECT_TRUE(output.preRenderDataDeleted);
}

// ---- degraded hosts ----

// With the effect suite missing, the layer placement once kept its effect
// handle (found by fuzzing host sequences).
TEST(DegradedHost, MissingAegpSuitesStillRenderFrames) {
    for (const char* suite : {"AEGP Utility Suite", "AEGP Layer Suite", "AEGP PF Interface Suite", "AEGP Effect Suite",
                              "AEGP Stream Suite"}) {
        SCOPED_TRACE(suite);
        standin::HostOptions options;
        options.missingSuites = {{suite, -1}};
        // Each suite gets its own host, since the options are given when the host is constructed.
        auto host = loadedHost(options);
        auto fx = host->createInstance();
        fx.setInputLayer(Layer::solid(64, 36));
        const int source = fx.addLayer(Layer::solid(64, 36, {1, 1, 1, 1}));
        fx.setValue(ID_SOURCE_LAYER, ParamValue::layer(source));
        fx.setValue(ID_QUALITY, ParamValue::number(1));
        const FrameResult frame = fx.renderFrame({.frame = 0});
        EXPECT_EQ(frame.renderErr, PF_Err_NONE);
        EXPECT_TRUE(frame.rendered);
        EXPECT_TRUE(strictHostHappy(*host));
    }
}

TEST(DegradedHost, NoBasicSuiteStillLoadsAndRenders) {
    standin::HostOptions options;
    options.nullBasicSuite = true;
    auto host = loadedHost(options);
    // An id of 0 means that the module never registered; a normal load gives a nonzero one.
    EXPECT_EQ(host->registeredPluginId(), 0);
    auto fx = host->createInstance();
    fx.setInputLayer(Layer::solid(64, 36));
    EXPECT_EQ(fx.updateParamsUi().err, PF_Err_NONE);  // no AEGP id: nothing to hide
    EXPECT_EQ(fx.renderFrame({.frame = 0}).renderErr, PF_Err_NONE);
    EXPECT_TRUE(strictHostHappy(*host));
}

// The module in a process that finds no OpenCL platform: it loads, and every
// frame comes out fully transparent with success.
TEST(DegradedHost, NoOpenClDeviceRendersTransparentFrames) {
    // The process id keeps test processes running at the same time from sharing, and then
    // removing, one directory.
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / ("zarnet-no-icd-" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set in the child only, so this process keeps its own OpenCL setup. Both variables send
        // the ICD loader to an empty vendor directory, and the exec below starts a process that
        // has not loaded any platform yet.
        setenv("OCL_ICD_VENDORS", empty.c_str(), 1);
        setenv("OPENCL_VENDOR_PATH", empty.c_str(), 1);
        execl(ZARNET_NO_DEVICE_PROBE, ZARNET_NO_DEVICE_PROBE, static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves without running the exit handlers or
        // flushing the buffers copied from the test process, and 127 makes the expectation on the
        // exit status fail.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::filesystem::remove_all(empty);
    // A child killed by a signal has no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the probe's output above";
}

}  // namespace
}  // namespace zarnet::testing
