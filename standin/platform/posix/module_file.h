#pragma once
// Checks an effect module file before the loader maps it. The loader maps
// each load segment straight from the file, so a file shorter than its
// segments (a truncated copy, an interrupted download) faults with SIGBUS on
// first touch instead of failing to load. These checks turn that into an
// error that names the problem.

#include <cstddef>
#include <span>
#include <string>

namespace zarnet::standin {

// Empty when the file is a regular ELF shared object of this machine's class
// whose headers and segments lie inside it; otherwise why it is not.
std::string moduleFileProblem(const std::string& path);

// The same checks on a file's bytes (all of it).
std::string moduleImageProblem(std::span<const std::byte> image);

}  // namespace zarnet::standin
