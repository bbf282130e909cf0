#pragma once
// zarnet-render running in the background while a test does something to
// it (a signal, a limit), stderr to a file.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace zarnet::test {

// Killed and reaped if the test ends before it does.
class BackgroundRender {
public:
    // stderr goes to dir/stderr.txt.
    BackgroundRender(std::vector<std::string> args, const std::filesystem::path& dir);
    ~BackgroundRender();
    BackgroundRender(const BackgroundRender&) = delete;
    BackgroundRender& operator=(const BackgroundRender&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int number) const;
    // Exit code, or -1 when it did not exit normally; -2 when it is still
    // running after `limit` (the destructor kills it).
    int wait(std::chrono::seconds limit = std::chrono::seconds(600));
    // True once the program has read `bytes` through read() (/proc/PID/io's
    // rchar): a file of that size is in.
    bool waitForRead(std::size_t bytes) const;
    std::string err() const;

private:
    pid_t pid_ = -1;
    std::filesystem::path errPath_;
};

// True once the program's stderr holds `text` (false after two minutes).
bool waitForText(const BackgroundRender& render, const std::string& text);

}  // namespace zarnet::test
