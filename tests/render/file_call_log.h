#pragma once
// The file-system calls the program's own code makes, in order: this test
// binary defines fsync and rename itself, so calls from the code linked into
// it come here first; each is noted while a FileCallLog is alive and then
// passed on to the C library's own.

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

}  // namespace zarnet::test
