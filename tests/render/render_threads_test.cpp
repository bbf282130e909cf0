// Several render threads through the program: the files of a render from N
// threads equal those from one, byte for byte, movies and contact sheet
// included, since they take the frames in list order whichever thread
// finished first.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/render/output_files.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

// Frame 3 first: the others start from kept copies, so they finish out of
// order on several threads; frame 1 twice.
TEST(RenderThreads, ThreeThreadsWriteTheFilesOfOne) {
    const auto dir = freshFolder("threads");
    for (const char* threads : {"1", "3"}) {
        const ProgramResult r =
            runRender({"--width", "64", "--height", "36", "--set", "77=Standard", "--frames", "3,0-2,1", "--quiet",
                       "--contact-sheet", "--format", "png,gif", "--threads", threads, "--out", threads},
                      dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    for (const char* name : {"frame_0000.png", "frame_0001.png", "frame_0002.png", "frame_0003.png",
                             "contact_sheet.png", "zarnet.gif"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> one = fileBytes(dir / "1" / name);
        ASSERT_FALSE(one.empty());
        EXPECT_EQ(fileBytes(dir / "3" / name), one);
    }
}

}  // namespace
}  // namespace zarnet::test
