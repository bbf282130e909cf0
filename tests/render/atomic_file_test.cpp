// A file written atomically is on disk before it takes the target's name:
// the temporary file is flushed (fsync) before the rename, and the folder
// after it, so a crash leaves the old file or the whole new one, never an
// empty or partial file under the target's name. The order is read from the
// calls themselves (file_call_log.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace zarnet::test
