#pragma once
// The file-system calls the program's own code makes, in order: this test
// binary defines write, fsync and rename itself, so calls from the code
// linked into it come here first; fsync and rename are noted while a
// FileCallLog is alive, and every call is then passed on to the C library's
// own, unless a FailingFileCall says it fails.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace zarnet::test {

struct FileCall {
    std::string call;  // "fsync" or "rename"
    std::string path;  // fsync: the file the descriptor names; rename: the old name
    std::string to;    // rename: the new name
};

class FileCallLog {
public:
    FileCallLog();  // starts noting
    ~FileCallLog();
    FileCallLog(const FileCallLog&) = delete;
    FileCallLog& operator=(const FileCallLog&) = delete;

    std::vector<FileCall> calls() const;
};

// While alive, the calls of one kind ("write", "fsync" or "rename") on files
// in one folder fail with an error number, as a full or failing disk makes
// them; calls on other files go through. A write is let through for its
// first bytesBeforeFailing bytes (a short write where a call spans them),
// then fails.
struct FileFault {
    std::string call;
    std::filesystem::path folder;
    int error = 0;
    std::size_t bytesBeforeFailing = 0;
};

class FailingFileCall {
public:
    explicit FailingFileCall(FileFault fault);
    ~FailingFileCall();
    FailingFileCall(const FailingFileCall&) = delete;
    FailingFileCall& operator=(const FailingFileCall&) = delete;

    // Calls made to fail so far.
    int failures() const;
};

}  // namespace zarnet::test
