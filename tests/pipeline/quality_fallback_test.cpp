// A frame on a recorded device with too little memory for its quality's fine
// dye grid renders at the largest quality that fits: it makes exactly the
// calls of a frame asked at that quality. A shortage found at the pair's
// first use falls back as well; with room for not even Standard the host
// gets an out-of-memory error and a cleared frame. On the device the
// fallback frame has the pixels of the frame asked at that quality.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gpu/solver.h"
#include "gpu/solver_context.h"
#include "gpu/step.h"
#include "host/default_settings.h"
#include "pipeline/emitter_path.h"
#include "pipeline/frame_render.h"
#include "tests/support/cl_fixture.h"
#include "tests/support/cl_recorder.h"
#include "tests/support/scoped_cl_api.h"

namespace zarnet::test {
namespace {

constexpr int32_t WIDTH = 64;
constexpr int32_t HEIGHT = 32;
constexpr int32_t ROWBYTES = WIDTH * 4;

// Fine edges by quality, 1 Standard ... 4 Extreme: 2, 4, 8 and 12 x 384.
constexpr int32_t FINE_EDGE[] = {0, 768, 1536, 3072, 4608};

// Everything one frame asked of the runtime.
struct FrameCalls {
    PF_Err err = PF_Err_NONE;
    std::vector<RecordedDispatch> dispatches;
    std::vector<RecordedFill> fills;
    std::vector<std::size_t> created;  // sizes
    std::size_t writes = 0, reads = 0, finishes = 0;
    std::vector<uint8_t> pixels;
    FrameNotice notice;
};

FrameCalls renderFrame(int32_t quality, std::size_t largestBuffer, ClCall failing = ClCall::count,
                       cl_int error = CL_SUCCESS) {
    RenderPlan plan;
    plan.frameIndex = 2;
    plan.frameDuration = 1.0f / 30.0f;
    plan.settings.quality = quality;
    plan.settings.simSpeed = 1.0f;
    plan.settings.bloomIntensity = 0.5f;
    FrameCalls out;
    out.pixels.assign(std::size_t(ROWBYTES) * HEIGHT, 0x5A);
    PF_EffectWorld world{};
    world.data = reinterpret_cast<PF_PixelPtr>(out.pixels.data());
    world.width = WIDTH;
    world.height = HEIGHT;
    world.rowbytes = ROWBYTES;

    ClRecorder recorder;
    recorder.largestBuffer = largestBuffer;
    if (failing != ClCall::count) recorder.failCall(failing, 0, error);
    // With no fine pair yet (as after an earlier shortage), so that the frame
    // asked at the lower quality makes its pair too.
    Solver solver{fakeReadyContext()};
    solver.context.dyeHi.reset();
    solver.context.dyeHiOut.reset();
    solver.context.fineEdge = 0;
    out.err = renderPlanToOutput(solver, plan, plan.settings, world, FrameLayers{}, 1.0f, {}, &out.notice);
    out.dispatches = recorder.dispatches;
    out.fills = recorder.fills;
    for (const RecordedBuffer& b : recorder.createdBuffers) out.created.push_back(b.bytes);
    out.writes = recorder.writes.size();
    out.reads = recorder.reads.size();
    out.finishes = std::size_t(recorder.finishes);
    return out;
}

bool sameDispatches(const std::vector<RecordedDispatch>& a, const std::vector<RecordedDispatch>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kernel != b[i].kernel || a[i].global[0] != b[i].global[0] || a[i].global[1] != b[i].global[1] ||
            a[i].args.size() != b[i].args.size())
            return false;
        for (std::size_t k = 0; k < a[i].args.size(); ++k) {
            if (a[i].args[k].bytes != b[i].args[k].bytes) return false;
        }
    }
    return true;
}

bool sameFills(const std::vector<RecordedFill>& a, const std::vector<RecordedFill>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return x.buffer == y.buffer && x.bytes == y.bytes && x.pattern == y.pattern;
           });
}

// The quality the shading was dispatched with (the render kernel's quality argument).
int32_t shadedQuality(const FrameCalls& f, cl_kernel render) {
    for (const RecordedDispatch& d : f.dispatches) {
        if (d.kernel == render) return d.arg<int32_t>("quality");
    }
    return -1;
}

TEST(QualityFallback, AFrameThatDoesNotFitIsTheFrameOfTheLargestQualityThatFits) {
    struct Case {
        int32_t asked;
        int32_t room;  // the largest fine edge the device can hold
        int32_t got;
    };
    const cl_kernel render = fakeKernel(&SolverContext::zarnet_render);
    for (const Case c : {Case{4, 3072, 3}, Case{4, 1536, 2}, Case{3, 768, 1}, Case{4, 768, 1}, Case{2, 1536, 2}}) {
        SCOPED_TRACE("asked " + std::to_string(c.asked) + ", room for " + std::to_string(c.room));
        const FrameCalls fallback = renderFrame(c.asked, fineBufferBytes(c.room));
        const FrameCalls direct = renderFrame(c.got, SIZE_MAX);
        ASSERT_EQ(fallback.err, PF_Err_NONE);
        ASSERT_EQ(direct.err, PF_Err_NONE);
        EXPECT_EQ(shadedQuality(fallback, render), c.got);
        // What the host is told: the quality asked and the one rendered.
        EXPECT_EQ(fallback.notice.askedQuality, c.asked);
        EXPECT_EQ(fallback.notice.renderedQuality, c.got);
        EXPECT_TRUE(sameDispatches(fallback.dispatches, direct.dispatches));
        EXPECT_TRUE(sameFills(fallback.fills, direct.fills));
        EXPECT_EQ(fallback.created, direct.created);
        EXPECT_EQ(fallback.writes, direct.writes);
        EXPECT_EQ(fallback.reads, direct.reads);
        EXPECT_EQ(fallback.finishes, direct.finishes);
    }
}

// The runtime takes the buffers but cannot back them when first used.
TEST(QualityFallback, AShortageAtFirstUseFallsBackToo) {
    const cl_kernel render = fakeKernel(&SolverContext::zarnet_render);
    const cl_kernel advectDye = fakeKernel(&SolverContext::zarnet_advect_dye);
    for (const cl_int error : {CL_MEM_OBJECT_ALLOCATION_FAILURE, CL_OUT_OF_RESOURCES, CL_OUT_OF_HOST_MEMORY}) {
        SCOPED_TRACE(error);
        const FrameCalls f = renderFrame(4, SIZE_MAX, ClCall::fill, error);
        ASSERT_EQ(f.err, PF_Err_NONE);
        EXPECT_EQ(shadedQuality(f, render), 3);
        for (const RecordedDispatch& d : f.dispatches) {
            if (d.kernel == advectDye) {
                EXPECT_EQ(d.global[0], fineAdvectionColumns(FINE_EDGE[3]));
                EXPECT_EQ(d.global[1], std::size_t(FINE_EDGE[3]));
            }
        }
    }
}

TEST(QualityFallback, NoRoomEvenForStandardIsAnOutOfMemoryErrorAndACleanFrame) {
    const FrameCalls f = renderFrame(3, fineBufferBytes(FINE_EDGE[1]) - 1);
    EXPECT_EQ(f.err, PF_Err_OUT_OF_MEMORY);
    EXPECT_TRUE(f.dispatches.empty());
    EXPECT_TRUE(std::all_of(f.pixels.begin(), f.pixels.end(), [](uint8_t b) { return b == 0; }));
}

// A failure that is not a shortage is not hidden behind a lower quality.
TEST(QualityFallback, OtherFailuresAreReportedNotFallenBackFrom) {
    const FrameCalls f = renderFrame(4, SIZE_MAX, ClCall::fill, CL_INVALID_COMMAND_QUEUE);
    EXPECT_EQ(f.err, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_TRUE(f.dispatches.empty());
}

// The real runtime, refusing buffers larger than its limit as a small device would.
struct SmallDevice {
    static inline ClApi real;
    static inline std::size_t largest = SIZE_MAX;
    ScopedClApi scope;

    explicit SmallDevice(std::size_t limit) {
        real = scope.original();
        largest = limit;
        clApi().clCreateBuffer = create;
    }
    static cl_mem CL_API_CALL create(cl_context c, cl_mem_flags f, std::size_t size, void* host, cl_int* err) {
        if (size <= largest) return real.clCreateBuffer(c, f, size, host, err);
        if (err) *err = CL_MEM_OBJECT_ALLOCATION_FAILURE;
        return nullptr;
    }
};

class FallbackOnDevice : public SolverFixture {
protected:
    // Frame 2 of a moving emitter, from zero, into an 8-bit world.
    std::vector<uint8_t> frame(int32_t quality) {
        Solver& solver = processSolver();
        solver.history.hasKey = false;  // no state kept from another test
        RenderPlan plan;
        plan.frameIndex = 2;
        plan.frameDuration = 1.0f / 30.0f;
        plan.settings = defaultSimSettings(WIDTH, HEIGHT);
        plan.settings.quality = quality;
        std::vector<float> path;
        for (const float x : {24.0f, 28.0f, 32.0f})
            path.insert(path.end(), {gridNormalise(x, float(WIDTH)), gridNormalise(16.0f, float(HEIGHT))});
        plan.path1 = path.data();
        plan.pathLen = 3;
        std::vector<uint8_t> pixels(std::size_t(ROWBYTES) * HEIGHT, 0);
        PF_EffectWorld world{};
        world.data = reinterpret_cast<PF_PixelPtr>(pixels.data());
        world.width = WIDTH;
        world.height = HEIGHT;
        world.rowbytes = ROWBYTES;
        EXPECT_EQ(renderPlanToOutput(solver, plan, plan.settings, world, FrameLayers{}, 1.0f), PF_Err_NONE);
        return pixels;
    }
    void TearDown() override {
        processSolver().room.refusedFineEdge = 0;  // the next test's device has room again
        SolverFixture::TearDown();
    }
};

TEST_F(FallbackOnDevice, TheFallbackFrameHasThePixelsOfTheQualityThatFits) {
    std::vector<uint8_t> fallback;
    {
        SmallDevice small(fineBufferBytes(FINE_EDGE[1]));
        fallback = frame(2);
        EXPECT_EQ(solver().fineEdge, FINE_EDGE[1]);
    }
    processSolver().room.refusedFineEdge = 0;
    const std::vector<uint8_t> standard = frame(1);
    const std::vector<uint8_t> high = frame(2);
    EXPECT_TRUE(fallback == standard);
    EXPECT_FALSE(fallback == high) << "High's frame differs, or the test shows nothing";
    EXPECT_TRUE(std::any_of(standard.begin(), standard.end(), [](uint8_t b) { return b != 0; }));
}

}  // namespace
}  // namespace zarnet::test
