#pragma once
// Writes a file so that it is either absent, as it was, or complete: the
// bytes go to a temporary file in the same folder, are flushed to disk and
// then renamed over the target. An interrupted render leaves at most a
// hidden temporary file, never a truncated frame under the frame's name.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zarnet {

// Throws RenderError naming the file and the system's reason.
void writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// A file another writer fills by name (a movie muxer opens its own
// handle), or write() fills: a hidden temporary file beside the target
// until commit() flushes it and renames it over the target. Removed if
// never committed. Several of them let a run put its files in place
// together, once all are written.
class PendingFile {
public:
    // Throws RenderError naming the target when the temporary file cannot be
    // made, or checkTargetName refuses the target.
    explicit PendingFile(std::filesystem::path target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::filesystem::path& tempPath() const { return temp_; }
    const std::filesystem::path& target() const { return target_; }
    // Appends bytes to the temporary file. Throws RenderError naming the target.
    void write(const std::vector<uint8_t>& bytes);
    // Throws RenderError naming the target.
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;  // held open, and so locked, until commit: no starting run takes it for abandoned
    bool committed_ = false;
};

// Throws RenderError when no file can be put in place under that name (a
// folder is in the way, or the name is too long for the file system): said
// before the work whose result it would hold. The target's folder need not
// exist yet: then its nearest existing parent's file system is asked.
void checkTargetName(const std::filesystem::path& target);

// Creates the folder (and its parents); throws RenderError when it cannot.
void ensureFolder(const std::filesystem::path& folder);

// Creates the folder as ensureFolder does, then creates and removes a probe
// file named as the temporary file of the longest name the run will write
// there: throws RenderError when the folder does not take such files
// (read-only, no permission, a path too long), before any work is done,
// and then removes the folders it made.
void prepareOutputFolder(const std::filesystem::path& folder, const std::string& longestName);

// Removes the temporary files that runs stopped mid-write left in the folder
// (only those no running writer holds); returns how many. A missing folder
// holds none.
int removeAbandonedTemporaries(const std::filesystem::path& folder);

}  // namespace zarnet
