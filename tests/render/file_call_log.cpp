/*
 * Keeps one process-wide list of calls behind a mutex, since threads may sync and rename files at
 * once. The fsync and rename defined at the end add to it before calling on, so calls that then
 * fail are listed too. A FileCallLog only switches the noting on and off.
 */
#include "tests/render/file_call_log.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace zarnet::test {
namespace {

std::mutex logMutex;
bool noting = false;
std::vector<FileCall> noted;

void note(FileCall call) {
    const std::lock_guard<std::mutex> lock(logMutex);
    if (noting) noted.push_back(std::move(call));
}

std::string descriptorPath(int fd) {
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no terminating zero, so the string's length comes from n; a failed lookup
    // gives an empty path.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, std::size_t(n)) : std::string();
}

// The C library's own definition of a call this file stands in for.
template <typename Function>
Function next(const char* name) {
    // RTLD_NEXT searches past this binary; finding its own definition would recurse endlessly.
    void* found = ::dlsym(RTLD_NEXT, name);
    if (!found) std::abort();
    return reinterpret_cast<Function>(found);
}

}  // namespace

FileCallLog::FileCallLog() {
    const std::lock_guard<std::mutex> lock(logMutex);
    // A second log would clear the first one's calls.
    if (noting) throw std::logic_error("one FileCallLog at a time");
    noted.clear();
    noting = true;
}

FileCallLog::~FileCallLog() {
    const std::lock_guard<std::mutex> lock(logMutex);
    noting = false;
}

std::vector<FileCall> FileCallLog::calls() const {
    const std::lock_guard<std::mutex> lock(logMutex);
    return noted;
}

}  // namespace zarnet::test

extern "C" int fsync(int fd) {
    static const auto real = zarnet::test::next<int (*)(int)>("fsync");
    // Noted before the real call, so the readlink inside can't overwrite the errno it leaves.
    zarnet::test::note({"fsync", zarnet::test::descriptorPath(fd), {}});
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto real = zarnet::test::next<int (*)(const char*, const char*)>("rename");
    zarnet::test::note({"rename", from, to});
    return real(from, to);
}
