// An output that fails in the middle of a render, while its frames are
// encoded beside the rendering: the render stops with that output's error
// and exit code 1, in time (nothing waits for a thread that is gone), the
// frame files before the failure are complete and said, the movies and the
// contact sheet do not appear, and no temporary file stays.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "tests/render/background_render.h"
#include "tests/render/output_files.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

using nlohmann::json;

// Long enough for any render here, short of a render that hangs.
constexpr std::chrono::seconds TIME_LIMIT{300};

std::vector<json> jsonLines(const std::string& text) {
    std::vector<json> objects;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) objects.push_back(json::parse(line, nullptr, false));
    return objects;
}

std::vector<std::string> hiddenFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().front() == '.') names.push_back(entry.path().filename().string());
    return names;
}

// What every failed render here leaves: the error as the last line, frame
// lines only for frames before `failedFrame`, in order, each naming files
// that are there and whole; nothing else of the render's.
void expectStoppedAt(const BackgroundRender& render, const std::filesystem::path& frames, int failedFrame,
                     const std::string& error) {
    const std::string err = render.err();
    const auto objects = jsonLines(err);
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects.back().value("event", ""), "error") << err;
    EXPECT_EQ(objects.back().value("message", ""), error) << err;
    int64_t expected = 0;
    for (const json& o : objects) {
        ASSERT_TRUE(o.is_object()) << err;
        if (o.value("event", "") != "frame") continue;
        EXPECT_EQ(o.at("frame").get<int64_t>(), expected++) << err;
        EXPECT_LT(o.at("frame").get<int64_t>(), failedFrame) << err;
        for (const auto& file : o.at("files").get<std::vector<std::string>>())
            EXPECT_EQ(readPng(frames.parent_path() / file).width, 160) << file;
    }
    EXPECT_FALSE(std::filesystem::exists(frames / "zarnet.mov"));
    EXPECT_FALSE(std::filesystem::exists(frames / "zarnet.mp4"));
    EXPECT_FALSE(std::filesystem::exists(frames / "zarnet.gif"));
    EXPECT_FALSE(std::filesystem::exists(frames / "contact_sheet.png"));
    EXPECT_TRUE(hiddenFiles(frames).empty());
    for (const auto& entry : std::filesystem::directory_iterator(frames)) {
        if (entry.is_directory()) continue;  // a folder in a frame's way
        const std::string name = entry.path().filename().string();
        EXPECT_LT(std::stoi(name.substr(6, 4)), failedFrame) << name;
        EXPECT_EQ(readPng(entry.path()).width, 160) << name;
    }
}

const std::vector<std::string> SMALL = {"--width", "160", "--height", "90", "--set", "77=Standard",
                                        "--progress", "json", "--contact-sheet", "--out", "frames"};

// Frame 3's name is taken by a folder: frames 0 to 2 are written, the
// file writer fails at frame 3 while the movies encode beside it (and,
// with several file threads, while the frames after it are encoded).
struct Threads {
    const char* render;
    const char* files;
};
void PrintTo(const Threads& t, std::ostream* out) { *out << t.render << " render, " << t.files << " file threads"; }
class FrameFileFailure : public ::testing::TestWithParam<Threads> {};

TEST_P(FrameFileFailure, StopsTheRenderWithItsErrorAndWritesNothingAfter) {
    const auto dir = freshFolder(std::string("frame_file_") + GetParam().render + "_" + GetParam().files);
    std::filesystem::create_directories(dir / "frames" / "frame_0003.png");
    std::vector<std::string> args = SMALL;
    args.insert(args.end(), {"--frames", "0-40", "--format", "png,mov,gif", "--threads", GetParam().render,
                             "--encode-threads", GetParam().files});
    BackgroundRender render(args, dir);
    ASSERT_TRUE(render.started());
    ASSERT_EQ(render.wait(TIME_LIMIT), 1) << render.err();
    expectStoppedAt(render, dir / "frames", 3, "cannot write \"frames/frame_0003.png\": Is a directory");
    for (const char* before : {"frame_0000.png", "frame_0001.png", "frame_0002.png"})
        EXPECT_TRUE(std::filesystem::exists(dir / "frames" / before)) << before;
}

INSTANTIATE_TEST_SUITE_P(Threads, FrameFileFailure,
                         ::testing::Values(Threads{"1", "1"}, Threads{"2", "1"}, Threads{"1", "4"}),
                         [](const auto& info) {
                             return std::string("threads") + info.param.render + "_files" + info.param.files;
                         });

// Full-size frames whose files take longer to encode than the frames to
// render, on four encoding threads: the frames after the failed one are
// being encoded beside it, yet none of their files is put in place.
TEST(FrameFileFailureOnFourThreads, PutsNoFileOfALaterFrameInPlace) {
    const auto dir = freshFolder("frame_file_four_threads");
    std::filesystem::create_directories(dir / "frames" / "frame_0003.png");
    BackgroundRender render({"--width", "1920", "--height", "1080", "--set", "77=Standard", "--frames", "0-12",
                             "--format", "png,exr", "--encode-threads", "4", "--quiet", "--out", "frames"},
                            dir);
    ASSERT_TRUE(render.started());
    ASSERT_EQ(render.wait(TIME_LIMIT), 1) << render.err();
    EXPECT_EQ(render.err(), "zarnet-render: cannot write \"frames/frame_0003.png\": Is a directory\n");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "frames"))
        if (!entry.is_directory()) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"frame_0000.exr", "frame_0000.png", "frame_0001.exr", "frame_0001.png",
                                               "frame_0002.exr", "frame_0002.png"}));
}

// The file writer fails while the render is inside a frame of a million
// steps (hours of simulation): that frame stops within a step, as on a
// signal, and the render ends with the writer's error, not the frame's.
TEST(FrameFileFailureInALongFrame, StopsTheFrameInHand) {
    const auto dir = freshFolder("long_frame");
    std::filesystem::create_directories(dir / "frames" / "frame_0002.png");
    BackgroundRender render({"--width", "64", "--height", "36", "--set", "77=Standard", "--frames", "0-2,999999",
                             "--threads", "1", "--quiet", "--out", "frames"},
                            dir);
    ASSERT_TRUE(render.started());
    ASSERT_EQ(render.wait(TIME_LIMIT), 1) << render.err();
    EXPECT_EQ(render.err(), "zarnet-render: cannot write \"frames/frame_0002.png\": Is a directory\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "frames" / "frame_0001.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "frames" / "frame_999999.png"));
    EXPECT_TRUE(hiddenFiles(dir / "frames").empty());
}

// The movie's file may grow no more, once frames are coming: a limit on
// file size set on the running program (its signal ignored, so writes past
// it fail with EFBIG). The movie grows by kilobytes a frame, the frame
// files and stderr stay far below the limit, so the movie fails first.
TEST(MovieFailure, AMovieThatCannotGrowStopsTheRender) {
    const auto dir = freshFolder("movie_limit");
    std::vector<std::string> args = SMALL;
    args.insert(args.end(), {"--frames", "0-400", "--format", "png,mov"});
    // Ignored signals stay ignored in the program started.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    BackgroundRender render(args, dir);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(render.started());
    ASSERT_TRUE(waitForText(render, "\"frame\":2,")) << render.err();
    const rlimit limit{64 * 1024, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(render.pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    ASSERT_EQ(render.wait(TIME_LIMIT), 1) << render.err();

    const auto objects = jsonLines(render.err());
    ASSERT_FALSE(objects.empty());
    int64_t framesDone = 0;
    for (const json& o : objects) framesDone += o.value("event", "") == "frame";
    EXPECT_GE(framesDone, 3);
    EXPECT_LT(framesDone, 401);
    expectStoppedAt(render, dir / "frames", 401,
                    "cannot write the movie \"frames/zarnet.mov\": writing a frame failed: File too large");
}

// The contact sheet is written last, once the movie is: with files limited
// to a size between the two (set once frames are coming, as the device's
// compiler writes larger files; its signal ignored, so the sheet's write
// fails with EFBIG), the sheet fails, and the movie, written whole, must not
// appear either.
TEST(ContactSheetFailure, AFailedSheetLeavesNoMovie) {
    const auto dir = freshFolder("sheet_limit");
    std::vector<std::string> args = SMALL;
    args.insert(args.end(), {"--frames", "0-40", "--format", "png,mp4"});
    std::filesystem::create_directories(dir / "whole");
    const ProgramResult whole = runRender(args, dir / "whole");
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const auto movieBytes = std::filesystem::file_size(dir / "whole" / "frames" / "zarnet.mp4");
    const auto sheetBytes = std::filesystem::file_size(dir / "whole" / "frames" / "contact_sheet.png");
    ASSERT_LT(2 * movieBytes, sheetBytes) << "the fixture needs a sheet larger than the movie";

    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    BackgroundRender render(args, dir);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(render.started());
    ASSERT_TRUE(waitForText(render, "\"frame\":0,")) << render.err();
    const rlimit limit{(movieBytes + sheetBytes) / 2, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(render.pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    ASSERT_EQ(render.wait(TIME_LIMIT), 1) << render.err();
    expectStoppedAt(render, dir / "frames", 41, "cannot write \"frames/contact_sheet.png\": File too large");
    EXPECT_TRUE(std::filesystem::exists(dir / "frames" / "frame_0040.png"));
}

}  // namespace
}  // namespace zarnet::test
