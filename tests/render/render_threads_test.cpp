// Several render threads through the program: the files of a render from N
// threads equal those from one, byte for byte, movies and contact sheet
// included, since they take the frames in list order whichever thread
// finished first; and the outputs of one render, each encoded on a thread
// of its own, equal each output rendered alone.

#include <gtest/gtest.h>

#include <string>
#include <utility>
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
        // The frame files and the ProRes frames of one encoded on one thread, of three on three.
        const ProgramResult r =
            runRender({"--width", "64", "--height", "36", "--set", "77=Standard", "--frames", "3,0-2,1", "--quiet",
                       "--contact-sheet", "--format", "png,gif,mov", "--threads", threads, "--encode-threads", threads,
                       "--out", threads},
                      dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    for (const char* name : {"frame_0000.png", "frame_0001.png", "frame_0002.png", "frame_0003.png",
                             "contact_sheet.png", "zarnet.gif", "zarnet.mov"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> one = fileBytes(dir / "1" / name);
        ASSERT_FALSE(one.empty());
        EXPECT_EQ(fileBytes(dir / "3" / name), one);
    }
}

// Every output at once, each encoding on its own thread from the same
// frames, against each output rendered alone: the same bytes, on one
// thread and on two.
TEST(RenderThreads, AllOutputsAtOnceWriteTheFilesOfEachAlone) {
    const auto dir = freshFolder("all_outputs");
    const std::vector<std::string> scene = {"--width", "96", "--height", "54", "--set", "77=Standard",
                                            "--frames", "0-5", "--quiet"};
    const auto render = [&](const std::string& out, std::vector<std::string> more) {
        std::vector<std::string> args = scene;
        args.insert(args.end(), more.begin(), more.end());
        args.insert(args.end(), {"--out", out});
        const ProgramResult r = runRender(args, dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
    };
    for (const char* threads : {"1", "2"})
        render(std::string("all") + threads,
               {"--format", "png,exr,mov,gif", "--contact-sheet", "--threads", threads});
    render("png", {"--format", "png"});
    render("exr", {"--format", "exr"});
    render("mov", {"--format", "mov"});
    render("gif", {"--format", "gif"});
    render("sheet", {"--format", "raw", "--contact-sheet"});

    std::vector<std::pair<std::string, std::string>> alone = {{"mov", "zarnet.mov"}, {"gif", "zarnet.gif"},
                                                              {"sheet", "contact_sheet.png"}};
    for (int k = 0; k <= 5; ++k)
        for (const char* format : {"png", "exr"})
            alone.emplace_back(format, "frame_000" + std::to_string(k) + "." + format);
    for (const char* threads : {"1", "2"})
        for (const auto& [folder, name] : alone) {
            SCOPED_TRACE(std::string(threads) + " threads: " + name);
            const std::vector<uint8_t> one = fileBytes(dir / folder / name);
            ASSERT_FALSE(one.empty());
            EXPECT_EQ(fileBytes(dir / (std::string("all") + threads) / name), one);
        }
}

}  // namespace
}  // namespace zarnet::test
