// What a frame tells the host's user through return_msg: a failed set-up as
// an error within the host's 255 characters, the compiler's lines whole
// whether they end in LF or CR LF; a quality fallback once per pair of
// qualities, never for a failed frame.

#include <gtest/gtest.h>

#include <string>

#include "gpu/cl_library.h"
#include "host/frame_notice.h"
#include "tests/support/cl_recorder.h"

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

// From the compiler's log as the runtime hands it out to the host's message:
// lines that end in CR LF, blank lines at the end too, say what the same
// lines ending in LF say, and a CR takes no room of the host's 255.
TEST(FrameNotice, ACompilerLogWithCrLfLineEndsGivesTheMessageOfOneWithLf) {
    const std::string said =
        "the GPU could not be set up: clBuildProgram failed with CL_BUILD_PROGRAM_FAILURE (-11); the compiler said:";
    const std::string first = "<source>:7:3: error: use of undeclared identifier 'q'";
    // 106 + 1 + 53 + 1 + 94 = 255: the second line fits only without its CR.
    const std::string second(94, 'z');
    struct Case {
        const char* name;
        std::string log;  // with LF line ends
        std::string message;
    };
    const Case cases[] = {
        {"short, blank lines last", first + "\n\n\n", said + "\r" + first},
        {"to the last byte", first + "\n" + second + "\n1 error generated.\n", said + "\r" + first + "\r" + second},
        {"a blank line within", first + "\n\n1 error generated.", said + "\r" + first + "\r\r1 error generated."},
    };
    for (const Case& c : cases) {
        std::string crlf;
        for (const char ch : c.log) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        for (const std::string& log : {c.log, crlf}) {
            SCOPED_TRACE(std::string(c.name) + (&log == &c.log ? ", LF" : ", CR LF"));
            test::ClRecorder recorder;
            recorder.buildLog = log;
            recorder.failCall(test::ClCall::build, 0, CL_BUILD_PROGRAM_FAILURE);
            SolverContext ctx;
            ASSERT_FALSE(ctx.initializeWith(productProgram(), OPENCL_LIBRARY));
            FrameNotice notice;
            notice.setupFailure = setupFailureText(ctx);
            notice.buildLog = ctx.buildLog;
            PF_OutData out{};
            ModuleState state;
            tellFrameNotice(notice, PF_Err_INTERNAL_STRUCT_DAMAGED, out, state);
            EXPECT_EQ(std::string(out.return_msg), c.message);
            ctx.release();
        }
    }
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
