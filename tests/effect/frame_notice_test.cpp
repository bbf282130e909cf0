// What a frame tells the host's user through return_msg: a failed set-up as
// an error within the host's 255 characters, the compiler's lines whole; a
// quality fallback once per pair of qualities, never for a failed frame.

#include <gtest/gtest.h>

#include <string>

#include "host/frame_notice.h"

namespace zarnet {
namespace {

FrameNotice buildFailure(const std::string& log) {
    FrameNotice n;
    n.setupFailure = "clBuildProgram failed with CL_BUILD_PROGRAM_FAILURE (-11)";
    n.buildLog = log;
    return n;
}

TEST(FrameNotice, AFailedSetUpIsAnErrorWithTheCompilersFirstWholeLines) {
    const std::string line60(60, 'x');
    PF_OutData out{};
    ModuleState state;
    tellFrameNotice(buildFailure("a: error one\n" + line60 + "\n" + line60 + "\n" + line60 + "\n" + line60), 512,
                    out, state);
    const std::string msg = out.return_msg;
    EXPECT_TRUE(out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    // 94 + 13 + 2 x 61 = 229 fit in 255; a third 60-character line does not.
    EXPECT_EQ(msg, "the GPU could not be set up: clBuildProgram failed with CL_BUILD_PROGRAM_FAILURE (-11); the "
                   "compiler said:\ra: error one\r" + line60 + "\r" + line60);
}

TEST(FrameNotice, AFirstCompilerLineTooLongIsCutToTheHostsLength) {
    const std::string text = setupFailureMessage(buildFailure(std::string(400, 'y') + "\nnext"), 255);
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text.find("next"), std::string::npos);
}

TEST(FrameNotice, AFallbackIsToldOncePerPairAndNeverForAFailedFrame) {
    ModuleState state;
    const auto tell = [&](int32_t asked, int32_t rendered, PF_Err err = PF_Err_NONE) {
        PF_OutData out{};
        FrameNotice n;
        n.askedQuality = asked;
        n.renderedQuality = rendered;
        tellFrameNotice(n, err, out, state);
        EXPECT_FALSE(out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
        return std::string(out.return_msg);
    };
    EXPECT_EQ(tell(4, 2, PF_Err_OUT_OF_MEMORY), "");
    EXPECT_EQ(tell(4, 4), "") << "no fallback";
    EXPECT_EQ(tell(4, 2), "the GPU has no room for quality Extreme: frames asked at Extreme are rendered at High");
    EXPECT_EQ(tell(4, 2), "") << "said once";
    EXPECT_EQ(tell(3, 2), "the GPU has no room for quality Ultra: frames asked at Ultra are rendered at High");
    EXPECT_EQ(tell(0, 0), "");
}

}  // namespace
}  // namespace zarnet
