// The render dispatch against a recorded runtime: output buffer, bloom
// passes, the shading flags and defaults, the rounded dispatch and the read-back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/shade.h"
#include "tests/support/cl_recorder.h"

namespace zarnet::test {
namespace {

// Each test gets a fresh recorder, context and settings. A test sets fields of settings, calls
// render(), and then inspects what the recorder noted, either directly or through shading(), which
// picks out the dispatch of the zarnet_render kernel.
class RenderDispatch : public ::testing::Test {
protected:
    // Zero or negative sizes are clamped before the multiplication, since a negative value
    // converted to size_t would ask for a huge vector. The extra byte keeps pixels.data() from
    // being null for an empty frame, so a refused size is refused for its size and not for a null
    // pointer.
    cl_int render(int32_t width, int32_t height, int32_t rowbytes, int32_t bpp) {
        pixels.assign(std::size_t(rowbytes > 0 ? rowbytes : 0) * std::size_t(height > 0 ? height : 0) + 1, 0);
        return renderToOutput(ctx, pixels.data(), width, height, rowbytes, bpp, settings);
    }
    // Returns the first shading dispatch recorded since the list was last cleared. A test that
    // renders more than once must clear recorder.dispatches before each render, or it would look
    // at the first frame again.
    RecordedDispatch shading() const { return recorder.of(ctx.zarnet_render).at(0); }

    ClRecorder recorder;
    SolverContext ctx = fakeReadyContext();
    SimSettings settings;
    std::vector<unsigned char> pixels;
};

TEST_F(RenderDispatch, FullHdFrameRunsOverWholeGroupsAndReadsBack) {
    ASSERT_EQ(render(1920, 1080, 7680, 4), CL_SUCCESS);
    ASSERT_EQ(recorder.createdBuffers.size(), 1u);
    const RecordedBuffer& out = recorder.createdBuffers[0];
    EXPECT_EQ(out.flags, cl_mem_flags(CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR))
        << "the frame's own memory, shaded in place where the device shares it";
    EXPECT_EQ(out.bytes, 7680u * 1080u);
    EXPECT_EQ(out.host, pixels.data());

    // Fatal, because shading() below takes element 0 and needs a dispatch to be there.
    ASSERT_EQ(recorder.dispatches.size(), 1u) << "bloom off: the shading pass only";
    const RecordedDispatch d = shading();
    EXPECT_EQ(d.global[0], 960u) << "two pixels a work-item: 1920 pixels are 120 whole groups";
    EXPECT_EQ(d.global[1], 1080u) << "1080 is 135 whole groups";
    EXPECT_EQ(d.local[0], 8u);
    EXPECT_EQ(d.local[1], 8u);
    EXPECT_FALSE(d.hasOffset);

    ASSERT_EQ(recorder.reads.size(), 1u);
    // The read must come from the buffer created above and land in the caller's pixels. It has to
    // block, because the caller uses the pixels as soon as renderToOutput returns.
    EXPECT_EQ(recorder.reads[0].buffer, out.handle);
    EXPECT_TRUE(recorder.reads[0].blocking);
    EXPECT_EQ(recorder.reads[0].offset, 0u);
    EXPECT_EQ(recorder.reads[0].bytes, 7680u * 1080u);
    EXPECT_EQ(recorder.reads[0].host, pixels.data());
    EXPECT_EQ(recorder.finishes, 1);
    // Comparing the whole list checks two things at once: the output buffer is released, and
    // nothing else is released with it or twice.
    EXPECT_EQ(recorder.releasedBuffers, std::vector<cl_mem>{out.handle});
}

// The width is halved rounding up, then raised to a multiple of 8: 17 pixels give 9 work-items and
// so 16, while 1001 give 501 and so 504. The height is only raised to a multiple of 8, so 7 rows
// become 8.
TEST_F(RenderDispatch, OddSizesRoundUpToWholeGroups) {
    // Two pixels a work-item across: an odd width's last column is the left
    // pixel of one more work-item, which can take a whole group more.
    const struct {
        int32_t width;
        std::size_t workItems;
    } widths[] = {
        {17, 16},    // 9 work-items, two groups; 8 would end at column 15
        {18, 16},
        {33, 24},    // 17 work-items, three groups; 16 would end at column 31
        {34, 24},
        {1001, 504},  // 501 work-items
        {1921, 968},  // 961 work-items, 121 groups; 960 would end at column 1919
        {1922, 968},
    };
    for (const auto& w : widths) {
        SCOPED_TRACE(w.width);
        recorder.dispatches.clear();
        ASSERT_EQ(render(w.width, 7, w.width * 4, 4), CL_SUCCESS);
        EXPECT_EQ(shading().global[0], w.workItems);
        EXPECT_EQ(shading().global[1], 8u);
    }
    recorder.dispatches.clear();
    // 1081 rows are one more than 135 groups of 8, so a 136th group is needed: 136 x 8 = 1088.
    ASSERT_EQ(render(1920, 1081, 7680, 4), CL_SUCCESS);
    EXPECT_EQ(shading().global[1], 1088u);
}

TEST_F(RenderDispatch, BloomPassesRunOnTheGridBeforeShadingWhenOn) {
    settings.bloomIntensity = 0.001f;
    ASSERT_EQ(render(64, 64, 256, 4), CL_SUCCESS);
    EXPECT_EQ(recorder.dispatches.size(), 1u) << "0.001 counts as off";

    // Drops the shading dispatch of the first render, so that the three counted below all belong
    // to the second.
    recorder.dispatches.clear();
    settings.bloomIntensity = 0.5f;
    settings.bloomThreshold = 0.3f;
    ASSERT_EQ(render(64, 64, 256, 4), CL_SUCCESS);
    ASSERT_EQ(recorder.dispatches.size(), 3u);
    const RecordedDispatch& extract = recorder.dispatches[0];
    const RecordedDispatch& blur = recorder.dispatches[1];
    EXPECT_EQ(extract.kernel, ctx.bloom_extract_h_blur);
    // The passes are chained through bloomTmp: the extraction writes it, the blur reads it and
    // leaves the result in bloomBuf. Swapping them would blur the previous contents.
    EXPECT_EQ(extract.arg<cl_mem>("dst"), ctx.bloomTmp);
    EXPECT_EQ(extract.arg<cl_mem>("dye"), ctx.dye);
    EXPECT_EQ(extract.arg<float>("threshold"), 0.3f);
    EXPECT_EQ(blur.kernel, ctx.bloom_v_blur);
    EXPECT_EQ(blur.arg<cl_mem>("dst"), ctx.bloomBuf);
    EXPECT_EQ(blur.arg<cl_mem>("src"), ctx.bloomTmp);
    // Four cells to a work-item across, one down.
    for (const RecordedDispatch* d : {&extract, &blur}) {
        // 384 cells at four to a work-item make 96 work-items. The size follows the grid and not
        // the frame, which is only 64 x 64 here.
        EXPECT_EQ(d->global[0], 96u);
        EXPECT_EQ(d->global[1], 384u);
        EXPECT_EQ(d->local[0], 8u);
    }
    EXPECT_EQ(recorder.dispatches[2].kernel, ctx.zarnet_render);
}

TEST_F(RenderDispatch, AFailedPassLeavesTheFrameUnshadedAndUnread) {
    // The shading adds into the frame's own memory: after a failed pass it
    // must not run, and nothing is read back.
    settings.bloomIntensity = 0.5f;
    const struct {
        const char* name;
        // Launches are counted from 0, with bloom on: extraction, blur, shading. A refused launch
        // is not recorded as a dispatch, so the number dispatched equals the index of the failing
        // one.
        int failedLaunch;
        std::size_t dispatched;
    } table[] = {
        {"bloom extraction", 0, 0},
        {"bloom blur", 1, 1},
        {"shading", 2, 2},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        // The launch count runs on between cases. Left at 1 by the first case, it would make
        // failure index 1 strike the extraction instead of the blur.
        recorder.calls[int(ClCall::launch)] = 0;
        recorder.dispatches.clear();
        recorder.createdBuffers.clear();
        recorder.releasedBuffers.clear();
        recorder.failCall(ClCall::launch, c.failedLaunch, CL_OUT_OF_RESOURCES);
        EXPECT_EQ(render(64, 64, 256, 4), CL_OUT_OF_RESOURCES);
        EXPECT_EQ(recorder.calls[int(ClCall::launch)], c.failedLaunch + 1) << "no pass after the failed one";
        EXPECT_EQ(recorder.dispatches.size(), c.dispatched);
        EXPECT_TRUE(recorder.reads.empty());
        ASSERT_EQ(recorder.createdBuffers.size(), 1u);
        // The output buffer is created before the passes, so every failing path has to release it,
        // and exactly once.
        EXPECT_EQ(recorder.releasedBuffers, std::vector<cl_mem>{recorder.createdBuffers[0].handle});
    }
}

// One-way mode needs both a source layer and a collider. A sub-sample count of zero or below is
// replaced by 4, as the rows with 0 and -3 show, while 1 is passed on as it is.
TEST_F(RenderDispatch, DefaultsAndFlagsOfTheShadingArguments) {
    struct Case {
        bool source, collider;
        int32_t ssaa;
        int32_t expectCollider, expectOneWay, expectSsaa;
    };
    const Case table[] = {
        {false, false, 0, 0, 0, 4},  // no sub-sample count chosen: 4
        {false, true, 1, 1, 0, 1},   // a collider alone is two-way
        {true, false, 4, 0, 0, 4},
        {true, true, -3, 1, 1, 4},
    };
    for (const Case& c : table) {
        recorder.dispatches.clear();
        // The settings outlive each round, so every case sets all three fields and takes nothing
        // over from the row before.
        settings.hasSourceLayer = c.source;
        settings.hasCollider = c.collider;
        settings.ssaaCount = c.ssaa;
        ASSERT_EQ(render(16, 16, 64, 4), CL_SUCCESS);
        SCOPED_TRACE("source " + std::to_string(c.source) + " collider " + std::to_string(c.collider));
        EXPECT_EQ(shading().arg<int32_t>("hasCollider"), c.expectCollider);
        EXPECT_EQ(shading().arg<int32_t>("oneWayMode"), c.expectOneWay);
        EXPECT_EQ(shading().arg<int32_t>("ssaaCount"), c.expectSsaa);
    }
}

// The pixel size is the row length divided by the width, rounded down: 8000 / 1000 is 8, and 7700
// / 1920 is still 4 with 20 bytes of padding. A width of 0 gives 0 instead of a division by zero.
TEST_F(RenderDispatch, SixteenBitWorldGetsEightBytesPerPixel) {
    EXPECT_EQ(worldBytesPerPixel(8000, 1000), 8);
    EXPECT_EQ(worldBytesPerPixel(7680, 1920), 4);
    EXPECT_EQ(worldBytesPerPixel(7700, 1920), 4) << "padded rows";
    EXPECT_EQ(worldBytesPerPixel(30720, 1920), 16);
    EXPECT_EQ(worldBytesPerPixel(100, 0), 0);
    ASSERT_EQ(render(1000, 4, 8000, worldBytesPerPixel(8000, 1000)), CL_SUCCESS);
    EXPECT_EQ(shading().arg<int32_t>("bpp"), 8);
}

// Rows must hold width x bpp bytes: 64 x 4 needs 256, so 255 is refused, and 64 x 16 needs 1024,
// so 512 is refused.
TEST_F(RenderDispatch, RefusesWithNothingQueued) {
    struct Case {
        const char* name;
        int32_t width, height, rowbytes, bpp;
        bool ready;
        cl_int createError;
    };
    const Case table[] = {
        {"context not ready", 64, 64, 256, 4, false, CL_SUCCESS},
        {"output buffer not created", 64, 64, 256, 4, true, CL_MEM_OBJECT_ALLOCATION_FAILURE},
        {"rows shorter than the pixels", 64, 64, 255, 4, true, CL_SUCCESS},
        {"float rows shorter than the pixels", 64, 64, 512, 16, true, CL_SUCCESS},
        {"no height", 64, 0, 256, 4, true, CL_SUCCESS},
        {"negative width", -64, 8, 256, 4, true, CL_SUCCESS},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        // Both conditions are set for each row, so a fault from one case does not carry over and
        // hide the reason of the next.
        ctx.ready = c.ready;
        recorder.createBufferError = c.createError;
        EXPECT_NE(render(c.width, c.height, c.rowbytes, c.bpp), CL_SUCCESS);
        // The recorder is not cleared between cases, so these checks cover all the refusals so
        // far.
        EXPECT_TRUE(recorder.dispatches.empty());
        EXPECT_TRUE(recorder.reads.empty());
        EXPECT_EQ(recorder.finishes, 0);
    }
    // The last case left the context ready and buffer creation working, so only the null pointer
    // can cause this refusal.
    EXPECT_EQ(renderToOutput(ctx, nullptr, 8, 8, 32, 4, settings), CL_INVALID_VALUE);
}

// The row length is still consistent, 10 x 3 = 30 bytes, so the call goes ahead and the value
// reaches the kernel unchanged.
TEST_F(RenderDispatch, UnknownPixelSizeIsPassedThroughForTheKernelToIgnore) {
    ASSERT_EQ(render(10, 10, 30, 3), CL_SUCCESS);
    EXPECT_EQ(shading().arg<int32_t>("bpp"), 3);
}

}  // namespace
}  // namespace zarnet::test
