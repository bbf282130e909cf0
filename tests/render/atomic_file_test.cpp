// A file written atomically is on disk before it takes the target's name:
// the temporary file is flushed (fsync) before the rename, and the folder
// after it, so a crash leaves the old file or the whole new one, never an
// empty or partial file under the target's name. The order is read from the
// calls themselves (file_call_log.h). A write, flush or rename that fails
// says so, naming the file and the system's reason, and leaves the folder as
// it was: no temporary file, the old file untouched.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "render/cli/render_error.h"
#include "render/output/atomic_file.h"
#include "tests/render/file_call_log.h"
#include "tests/standin/temp_folder.h"

namespace zarnet::test {
namespace {

using standin::test::TempFolder;

// The path with its folder resolved, as /proc names an open file.
std::string resolved(const std::filesystem::path& path) {
    return (std::filesystem::canonical(path.parent_path()) / path.filename()).string();
}

std::vector<uint8_t> contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct WriteCase {
    const char* name;
    std::function<void(const std::filesystem::path&, const std::vector<uint8_t>&)> write;
};

TEST(AtomicFile, TheTemporaryFileIsFlushedBeforeTheRenameAndTheFolderAfter) {
    const WriteCase cases[] = {
        {"writeFileAtomically", [](const auto& target, const auto& bytes) { writeFileAtomically(target, bytes); }},
        {"PendingFile filled by name",
         [](const auto& target, const auto& bytes) {
             PendingFile file(target);
             {
                 std::ofstream out(file.tempPath(), std::ios::binary);
                 out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
             }
             file.commit();
         }},
    };
    const TempFolder folder;
    const std::vector<uint8_t> bytes(100000, 0xA5);
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = folder / (std::string(c.name).substr(0, 7) + ".bin");
        std::vector<FileCall> calls;
        {
            const FileCallLog log;
            c.write(target, bytes);
            calls = log.calls();
        }
        EXPECT_EQ(contents(target), bytes);

        std::size_t renamed = calls.size();
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].call == "rename" && resolved(calls[i].to) == resolved(target)) renamed = i;
        ASSERT_LT(renamed, calls.size()) << "no rename onto the target";
        const std::string temp = resolved(calls[renamed].path);
        const std::string folderPath = std::filesystem::canonical(folder.path()).string();
        bool fileFlushed = false, folderFlushed = false;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].call != "fsync") continue;
            if (i < renamed && calls[i].path == temp) fileFlushed = true;
            if (i > renamed && calls[i].path == folderPath) folderFlushed = true;
        }
        EXPECT_TRUE(fileFlushed) << "fsync of " << temp << " before the rename";
        EXPECT_TRUE(folderFlushed) << "fsync of the folder after the rename";
    }
}

// The folder's entries, hidden ones included, by name.
std::vector<std::string> entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

struct FailingCallCase {
    const char* name;
    const char* call;
    int error;
    std::size_t bytesBeforeFailing;
    bool pending;  // PendingFile filled by name, else writeFileAtomically
};

TEST(AtomicFile, AFailingWriteFlushOrRenameLeavesTheFolderAsItWas) {
    const FailingCallCase cases[] = {
        {"the disk fills part way through the file", "write", ENOSPC, 40000, false},
        {"the first write fails", "write", EIO, 0, false},
        {"the flush fails", "fsync", EIO, 0, false},
        {"the rename fails", "rename", EXDEV, 0, false},
        {"the flush fails on commit", "fsync", EIO, 0, true},
        {"the rename fails on commit", "rename", EACCES, 0, true},
    };
    const std::vector<uint8_t> bytes(100000, 0x5A);
    const std::vector<uint8_t> old(300, 0x11);
    for (const FailingCallCase& c : cases) {
        for (const bool hadFile : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (hadFile ? ", over an older file" : ", no file before"));
            const TempFolder folder;
            const auto target = folder / "frame_0007.png";
            if (hadFile) std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(old.data()),
                                                                         std::streamsize(old.size()));
            const std::vector<std::string> before = entries(folder.path());
            std::optional<PendingFile> pending;
            if (c.pending) {
                pending.emplace(target);
                std::ofstream out(pending->tempPath(), std::ios::binary);
                out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            }
            const FailingFileCall fault({c.call, folder.path(), c.error, c.bytesBeforeFailing});
            std::string message;
            try {
                if (pending)
                    pending->commit();
                else
                    writeFileAtomically(target, bytes);
            } catch (const RenderError& e) {
                message = e.what();
            }
            const int failures = fault.failures();
            pending.reset();  // a file never committed goes with its owner
            EXPECT_GT(failures, 0) << "the call failed as the case asks";
            EXPECT_NE(message.find("frame_0007.png"), std::string::npos) << message;
            EXPECT_NE(message.find(std::strerror(c.error)), std::string::npos) << message;
            EXPECT_EQ(entries(folder.path()), before) << "no temporary file is left beside the target";
            if (hadFile) {
                EXPECT_EQ(contents(target), old) << "the older file is untouched";
            }
        }
    }
}

}  // namespace
}  // namespace zarnet::test
