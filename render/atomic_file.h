#pragma once
// Writes a file so that it is either absent, as it was, or complete: the
// bytes go to a temporary file in the same folder, are flushed to disk and
// then renamed over the target. An interrupted render leaves at most a
// hidden temporary file, never a truncated frame under the frame's name.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace zarnet {

// Throws RenderError naming the file and the system's reason.
void writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// A file another writer fills by name (a movie muxer opens its own
// handle): a hidden temporary file beside the target until commit()
// flushes it and renames it over the target. Removed if never committed.
class PendingFile {
public:
    // Throws RenderError naming the target when the temporary file cannot be made.
    explicit PendingFile(std::filesystem::path target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::filesystem::path& tempPath() const { return temp_; }
    const std::filesystem::path& target() const { return target_; }
    // Throws RenderError naming the target.
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    bool committed_ = false;
};

// Creates the folder (and its parents); throws RenderError when it cannot.
void ensureFolder(const std::filesystem::path& folder);

}  // namespace zarnet
