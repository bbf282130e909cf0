/*
 * Starts the render program as a child process in a given folder, with its error output in a file
 * there, and lets a test watch, signal and await it. The constructor keeps the child's pid, or -1
 * if the spawn failed. signal and waitForRead need that pid, so they come before a successful
 * wait, which clears it; err and waitForText read only the file. The destructor kills and reaps a
 * child still held.
 */
#include "tests/render/background_render.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace zarnet::test {

BackgroundRender::BackgroundRender(std::vector<std::string> args, const std::filesystem::path& dir)
    : errPath_(dir / "stderr.txt") {
    args.insert(args.begin(), ZARNET_RENDER_PROGRAM);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order added. The error file is opened before the folder changes, so
    // a relative dir is not applied twice.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

BackgroundRender::~BackgroundRender() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void BackgroundRender::signal(int number) const { ::kill(pid_, number); }

// Returns the exit code, -1 if a signal ended the child or waiting failed, or -2 at the limit,
// with the child left running for the destructor.
int BackgroundRender::wait(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (done < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() > deadline) return -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// rchar counts the bytes returned by the child's read calls so far, cached or not.
bool BackgroundRender::waitForRead(std::size_t bytes) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
        std::string key;
        std::size_t value = 0;
        while (io >> key >> value)
            if (key == "rchar:" && value >= bytes) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string BackgroundRender::err() const {
    std::ifstream in(errPath_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool waitForText(const BackgroundRender& render, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (render.err().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace zarnet::test
