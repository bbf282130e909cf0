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

// Creates the folder (and its parents); throws RenderError when it cannot.
void ensureFolder(const std::filesystem::path& folder);

}  // namespace zarnet
