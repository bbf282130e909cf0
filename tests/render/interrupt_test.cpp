// Ctrl-C, kill, a closed terminal or pipe stop a render between frames, or
// inside a long frame within a step, or while the scene is read: exit 128 +
// the signal, every frame file complete, no temporary file left; temporary files that an earlier, killed run left
// behind go on the next run.

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "tests/render/background_render.h"
#include "tests/render/output_files.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

bool waitFor(const std::filesystem::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<std::string> hiddenFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().front() == '.') names.push_back(entry.path().filename().string());
    return names;
}

const std::vector<std::string> TINY = {"--width", "64", "--height", "36", "--set", "77=Standard", "--quiet"};

struct SignalCase {
    int number;
    int exitCode;
    const char* name;
};

class InterruptTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(InterruptTest, StopsBetweenFramesWithCompleteFilesOnly) {
    const SignalCase c = GetParam();
    const auto dir = freshFolder(c.name);
    std::vector<std::string> args = TINY;
    args.insert(args.end(), {"--frames", "0-500", "--out", "frames"});
    BackgroundRender render(args, dir);
    ASSERT_TRUE(render.started());
    ASSERT_TRUE(waitFor(dir / "frames" / "frame_0001.png")) << render.err();
    render.signal(c.number);
    EXPECT_EQ(render.wait(), c.exitCode);

    const std::string err = render.err();
    EXPECT_EQ(err, std::string("zarnet-render: interrupted by ") + c.name +
                       "; the frames written so far are complete\n");
    EXPECT_TRUE(hiddenFiles(dir / "frames").empty());
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "frames")) {
        EXPECT_EQ(readPng(entry.path()).width, 64) << entry.path();
        ++frames;
    }
    EXPECT_GE(frames, 2);
    EXPECT_LT(frames, 501);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptTest,
                         ::testing::Values(SignalCase{SIGINT, 130, "SIGINT"}, SignalCase{SIGTERM, 143, "SIGTERM"},
                                           SignalCase{SIGHUP, 129, "SIGHUP"}, SignalCase{SIGPIPE, 141, "SIGPIPE"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Frame 5000 would take thousands of steps: the signal reaches the host's
// abort, the frame stops within a step and is not written. Its step lines
// count up to the stop. On one thread frames 0 and 1 are rendered before
// frame 5000 begins and written while it renders (their lines say when),
// however slow the machine; on two, frame 0 could still be waiting for the
// solver behind frame 5000 when the signal comes.
TEST(InterruptInsideAFrame, StopsTheFrameWithinAStepAndLeavesTheWholeFramesOnly) {
    const auto dir = freshFolder("inside_a_frame");
    BackgroundRender render({"--width", "64", "--height", "36", "--set", "77=Standard", "--frames", "0-1,5000",
                             "--threads", "1", "--out", "frames"},
                            dir);
    ASSERT_TRUE(render.started());
    ASSERT_TRUE(waitForText(render, "frame 5000: step ")) << render.err();
    ASSERT_TRUE(waitForText(render, "frame 1 done")) << render.err();
    ASSERT_TRUE(std::filesystem::exists(dir / "frames" / "frame_0001.png")) << "written before its line";
    render.signal(SIGINT);
    ASSERT_EQ(render.wait(std::chrono::seconds(60)), 130) << render.err();

    const std::string err = render.err();
    EXPECT_NE(err.find("zarnet-render: interrupted by SIGINT; the frames written so far are complete\n"),
              std::string::npos)
        << err;
    const auto last = err.rfind("frame 5000: step ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_LT(std::stol(err.substr(last + 17)), 4999) << err;
    EXPECT_TRUE(hiddenFiles(dir / "frames").empty());
    EXPECT_TRUE(std::filesystem::exists(dir / "frames" / "frame_0000.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "frames" / "frame_0001.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "frames" / "frame_5000.png"));
    for (const auto& entry : std::filesystem::directory_iterator(dir / "frames"))
        EXPECT_EQ(readPng(entry.path()).width, 64) << entry.path();
}

// The reader of stderr goes away: every progress line then raises SIGPIPE.
// The first stops the render at its next safe point; the later ones (each
// message tries again) must not end it before its clean-up.
TEST(InterruptByClosedPipe, StopsWithCleanUpAndExitCode141) {
    const auto dir = freshFolder("closed_pipe");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    std::vector<std::string> args = {ZARNET_RENDER_PROGRAM, "--width", "64", "--height", "36", "--set", "77=Standard",
                                     "--frames", "0-500", "--out", "frames", "--format", "png,gif"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 141);
    EXPECT_TRUE(hiddenFiles(dir / "frames").empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "frames" / "zarnet.gif"));
    EXPECT_FALSE(std::filesystem::exists(dir / "frames" / "frame_0500.png"));
    for (const auto& entry : std::filesystem::directory_iterator(dir / "frames"))
        EXPECT_EQ(readPng(entry.path()).width, 64) << entry.path();
}

// A scene at the size limit (a description of 5.6 million empty objects):
// reading it looks for the signal, and one that comes as it ends is not lost
// in what follows. Sent once the file has been read in.
TEST(InterruptWhileReadingTheScene, ExitsWithTheSignalsCode) {
    const auto dir = freshFolder("while_reading");
    std::string scene = "{\"description\": [{}";
    const std::size_t limit = std::size_t{16} << 20;
    while (scene.size() + 3 + 2 <= limit) scene += ",{}";
    scene += "]}";
    writeText(dir / "huge.json", scene);
    std::vector<std::string> args = TINY;
    args.insert(args.end(), {"huge.json", "--frames", "0-500", "--out", "frames"});
    BackgroundRender render(args, dir);
    ASSERT_TRUE(render.started());
    ASSERT_TRUE(render.waitForRead(scene.size()));
    render.signal(SIGINT);
    EXPECT_EQ(render.wait(std::chrono::seconds(120)), 130) << render.err();
    EXPECT_EQ(render.err(), "zarnet-render: interrupted by SIGINT; the frames written so far are complete\n");
}

// A killed run leaves its temporary file unlocked; a running writer holds its
// own locked, and other files are not the program's: a hidden file of a
// user's, a name like ours outside the folder's hidden files, and one an
// earlier version named without our prefix (no one can tell it from a user's).
TEST(AbandonedTemporaries, AreRemovedOnTheNextRunAndOnlyThose) {
    const auto dir = freshFolder("abandoned");
    const auto out = dir / "frames";
    std::filesystem::create_directories(out);
    const std::string abandoned[] = {".zarnet-tmp-frame_0000.png-a1B2c3", ".zarnet-tmp-contact_sheet.png-XyZ789"};
    const std::string kept[] = {".zarnet-tmp-frame_0001.png-in_use", ".notes.txt", ".notes.tmp-abc123",
                                "zarnet-tmp-frame_0002.png-abcdef", ".frame_0003.png.tmp-a1B2c3"};
    for (const auto& name : abandoned) writeText(out / name, "half a frame");
    for (const auto& name : kept) writeText(out / name, "not abandoned");
    const int inUse = ::open((out / kept[0]).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(inUse, 0);
    ASSERT_EQ(::flock(inUse, LOCK_EX), 0);

    // The folder is tidied before the effect loads, so a missing module still
    // shows it, without a render.
    std::vector<std::string> args = TINY;
    args.insert(args.end(), {"--frame", "0", "--out", "frames", "--plugin", "missing.so"});
    const ProgramResult r = runRender(args, dir);
    ::close(inUse);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    for (const auto& name : abandoned) EXPECT_FALSE(std::filesystem::exists(out / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(out / name)) << name;
}

// With --out NAME.mov the output folder is the working folder, where a
// user keeps their own files: a whole run leaves theirs as they were.
TEST(AbandonedTemporaries, AUsersFileBesideOursSurvivesARun) {
    const auto dir = freshFolder("users_file");
    writeText(dir / ".notes.tmp-abc123", "the user's notes");
    writeText(dir / ".zarnet-tmp-clip.mov-a1B2c3", "half a movie");
    std::vector<std::string> args = TINY;
    args.insert(args.end(), {"--frames", "0-1", "--format", "mov", "--out", "clip.mov"});
    const ProgramResult r = runRender(args, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "clip.mov"));
    EXPECT_FALSE(std::filesystem::exists(dir / ".zarnet-tmp-clip.mov-a1B2c3"));
    std::ifstream notes(dir / ".notes.tmp-abc123");
    std::string text;
    std::getline(notes, text);
    EXPECT_EQ(text, "the user's notes");
}

}  // namespace
}  // namespace zarnet::test
