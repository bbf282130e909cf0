#include "tests/render/file_call_log.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace zarnet::test {
namespace {

std::mutex logMutex;
bool noting = false;
std::vector<FileCall> noted;

// The fault armed, with the bytes its writes may still pass and its failures.
struct ArmedFault {
    FileFault fault;
    std::string folder;  // canonical, with a trailing separator
    std::size_t bytesLeft = 0;
    int failures = 0;
};
std::optional<ArmedFault> armed;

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

// A path as canonical as its folder is (the file itself may not exist yet).
std::string canonicalPath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p(path);
    const std::filesystem::path folder = std::filesystem::canonical(p.parent_path().empty() ? "." : p.parent_path(), ec);
    return ec ? path : (folder / p.filename()).string();
}

// How many of `size` bytes the call on `file` may pass: all of them unless
// the armed fault is for this call in this file's folder; 0 means it fails
// (errno then set).
std::size_t allowed(const char* call, const std::string& file, std::size_t size) {
    const std::lock_guard<std::mutex> lock(logMutex);
    if (!armed || armed->fault.call != call || file.compare(0, armed->folder.size(), armed->folder) != 0) return size;
    if (armed->bytesLeft > 0) {
        const std::size_t pass = std::min(size, armed->bytesLeft);
        armed->bytesLeft -= pass;
        return pass;
    }
    ++armed->failures;
    errno = armed->fault.error;
    return 0;
}

bool fails(const char* call, const std::string& file) { return allowed(call, file, 1) == 0; }

// Whether a fault is armed for this call: only then is its file looked up.
bool armedFor(const char* call) {
    const std::lock_guard<std::mutex> lock(logMutex);
    return armed && armed->fault.call == call;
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

FailingFileCall::FailingFileCall(FileFault fault) {
    const std::string folder = std::filesystem::canonical(fault.folder).string() + "/";
    const std::lock_guard<std::mutex> lock(logMutex);
    if (armed) throw std::logic_error("one FailingFileCall at a time");
    const std::size_t bytes = fault.bytesBeforeFailing;
    armed = ArmedFault{std::move(fault), folder, bytes, 0};
}

FailingFileCall::~FailingFileCall() {
    const std::lock_guard<std::mutex> lock(logMutex);
    armed.reset();
}

int FailingFileCall::failures() const {
    const std::lock_guard<std::mutex> lock(logMutex);
    return armed ? armed->failures : 0;
}

}  // namespace zarnet::test

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = zarnet::test::next<ssize_t (*)(int, const void*, size_t)>("write");
    // Only writes that carry bytes can fail: a write of none tells nothing.
    if (size > 0 && zarnet::test::armedFor("write")) {
        const std::size_t pass = zarnet::test::allowed("write", zarnet::test::descriptorPath(fd), size);
        if (pass == 0) return -1;
        size = pass;
    }
    return real(fd, data, size);
}

extern "C" int fsync(int fd) {
    static const auto real = zarnet::test::next<int (*)(int)>("fsync");
    const std::string file = zarnet::test::descriptorPath(fd);
    zarnet::test::note({"fsync", file, {}});
    if (zarnet::test::fails("fsync", file)) return -1;
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto real = zarnet::test::next<int (*)(const char*, const char*)>("rename");
    zarnet::test::note({"rename", from, to});
    if (zarnet::test::armedFor("rename") && zarnet::test::fails("rename", zarnet::test::canonicalPath(from))) return -1;
    return real(from, to);
}
