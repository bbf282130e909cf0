// The quality a frame gets on a device with little memory, against a
// recorded runtime: the largest whose fine pair it holds, and a quality it
// refused is not asked for again, so later frames keep their pair and state.

#include <gtest/gtest.h>

#include "gpu/quality_fit.h"
#include "gpu/solver_context.h"
#include "tests/support/cl_recorder.h"

namespace zarnet::test {
namespace {

SimSettings atQuality(int32_t quality) {
    SimSettings s{};
    s.quality = quality;
    return s;
}

TEST(FitQuality, ARefusedQualityIsNotAskedForAgain) {
    ClRecorder recorder;
    recorder.largestBuffer = fineBufferBytes(1536);  // room for High's pair, not Ultra's
    SolverContext ctx = fakeReadyContext();
    QualityRoom room;
    SimSettings s = atQuality(4);
    ASSERT_EQ(fitQuality(ctx, room, s), CL_SUCCESS);
    EXPECT_EQ(s.quality, 2);
    EXPECT_EQ(ctx.fineEdge, 1536);
    const int creations = recorder.calls[int(ClCall::createBuffer)];
    EXPECT_EQ(creations, 6) << "Extreme's two, Ultra's two, High's two";

    ctx.liveStep = 9;
    SimSettings again = atQuality(3);
    ASSERT_EQ(fitQuality(ctx, room, again), CL_SUCCESS);
    EXPECT_EQ(again.quality, 2);
    EXPECT_EQ(recorder.calls[int(ClCall::createBuffer)], creations);
    EXPECT_EQ(ctx.liveStep, 9) << "the kept state stays";

    // Below the refused quality everything is as usual.
    SimSettings standard = atQuality(1);
    ASSERT_EQ(fitQuality(ctx, room, standard), CL_SUCCESS);
    EXPECT_EQ(standard.quality, 1);
    EXPECT_EQ(ctx.fineEdge, 768);
}

TEST(FitQuality, WithoutRoomForStandardEveryFrameAsksAgain) {
    ClRecorder recorder;
    recorder.largestBuffer = fineBufferBytes(768) - 16;
    SolverContext ctx = fakeReadyContext();
    QualityRoom room;
    for (int frame = 0; frame < 2; ++frame) {
        SimSettings s = atQuality(3);
        EXPECT_EQ(fitQuality(ctx, room, s), CL_MEM_OBJECT_ALLOCATION_FAILURE);
        EXPECT_EQ(s.quality, 3) << "unchanged on failure";
        EXPECT_EQ(ctx.fineEdge, 0);
    }
    EXPECT_EQ(recorder.calls[int(ClCall::createBuffer)], 6 + 2) << "Ultra, High and Standard, then Standard alone";
    recorder.largestBuffer = SIZE_MAX;  // memory came back
    SimSettings s = atQuality(1);
    EXPECT_EQ(fitQuality(ctx, room, s), CL_SUCCESS);
    EXPECT_EQ(ctx.fineEdge, 768);
}

// A memory status from the wait for work queued before the pair is replaced
// says nothing of the new pair's size: that frame fails, nothing is refused,
// and the next frame gets the quality it asks for.
TEST(FitQuality, AShortageWhileWaitingForQueuedWorkRefusesNothing) {
    for (const cl_int error : {CL_OUT_OF_RESOURCES, CL_OUT_OF_HOST_MEMORY, CL_MEM_OBJECT_ALLOCATION_FAILURE}) {
        SCOPED_TRACE(error);
        ClRecorder recorder;
        recorder.failCall(ClCall::finish, 0, error);  // the wait: Standard's pair is there from set-up
        SolverContext ctx = fakeReadyContext();
        QualityRoom room;
        ctx.liveStep = 9;
        SimSettings s = atQuality(4);
        EXPECT_EQ(fitQuality(ctx, room, s), error);
        EXPECT_EQ(s.quality, 4);
        EXPECT_EQ(room.refusedFineEdge, 0);
        EXPECT_EQ(ctx.fineEdge, 768) << "the old pair stays";
        EXPECT_EQ(ctx.liveStep, -1) << "after failed work the device state is not kept";
        EXPECT_EQ(recorder.calls[int(ClCall::createBuffer)], 0);

        SimSettings next = atQuality(4);
        ASSERT_EQ(fitQuality(ctx, room, next), CL_SUCCESS);
        EXPECT_EQ(next.quality, 4);
        EXPECT_EQ(ctx.fineEdge, 4608);
    }
}

TEST(FitQuality, ANonShortageIsReturnedAtOnce) {
    SolverContext notReady;
    QualityRoom room;
    SimSettings s = atQuality(4);
    EXPECT_EQ(fitQuality(notReady, room, s), CL_INVALID_CONTEXT);
    EXPECT_EQ(s.quality, 4);
    EXPECT_EQ(room.refusedFineEdge, 0);
}

}  // namespace
}  // namespace zarnet::test
