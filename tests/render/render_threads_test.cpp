// Several render threads and Ctrl-C, through the program: frames from N
// threads equal the frames from one, file for file; an interrupt stops the
// frame in progress, leaves only whole frames and exits 130.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/render/output_files.h"
#include "tests/render/program_run.h"

namespace zarnet::test {
namespace {

const std::vector<std::string> TINY = {"--width", "64", "--height", "36", "--set", "77=Standard"};

std::vector<std::string> tiny(std::vector<std::string> more) {
    std::vector<std::string> args = TINY;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(RenderThreads, ThreeThreadsWriteTheFilesOfOne) {
    const auto dir = freshFolder("threads");
    for (const char* threads : {"1", "3"}) {
        const ProgramResult r = runRender(
            tiny({"--frames", "0-3", "--quiet", "--contact-sheet", "--threads", threads, "--out", threads}), dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    for (const char* name : {"frame_0000.png", "frame_0002.png", "frame_0003.png", "contact_sheet.png"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> one = fileBytes(dir / "1" / name);
        ASSERT_FALSE(one.empty());
        EXPECT_EQ(fileBytes(dir / "3" / name), one);
    }
}

// Starts the program with stderr on a pipe, sends SIGINT once stderr shows
// `cue`, and waits for the end (killing it after `limit`).
ProgramResult interruptAfter(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                             const std::string& cue, std::chrono::seconds limit) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> argvText{ZARNET_RENDER_PROGRAM};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) throw std::runtime_error("cannot start " + argvText[0]);

    ProgramResult result;
    bool interrupted = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{pipeFds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, int(left.count())) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.err.append(buffer, std::size_t(n));
        if (!interrupted && result.err.find(cue) != std::string::npos) {
            kill(pid, SIGINT);
            interrupted = true;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(RenderInterrupt, CtrlCStopsTheFrameInProgressAndLeavesOnlyWholeFrames) {
    const auto dir = freshFolder("interrupt");
    // Frame k takes k + 1 steps: without the interrupt this runs for hours.
    const ProgramResult r =
        interruptAfter(tiny({"--frames", "0-100000", "--threads", "2", "--out", "frames"}), dir, "frame 1 done",
                       std::chrono::seconds(300));
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "frames")) {
        const std::string name = entry.path().filename().string();
        ASSERT_EQ(name.rfind("frame_", 0), 0u) << "only frames, no temporary file: " << name;
        EXPECT_EQ(readPng(entry.path()).width, 64) << name;
        ++frames;
    }
    EXPECT_GE(frames, 2);
    EXPECT_LT(frames, 1000);
}

}  // namespace
}  // namespace zarnet::test
