#pragma once
// Reads a whole input file (scene or image) into memory, with one clear
// message when it is missing, a folder, unreadable or implausibly large.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace zarnet {

// `what` names the file's role in messages: "scene file", "source image".
std::vector<uint8_t> readWholeFile(const std::filesystem::path& path, std::string_view what, std::size_t maxBytes);

}  // namespace zarnet
