#pragma once
// Runs the zarnet-render binary and captures what it says.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zarnet::test {

struct ProgramResult {
    int exitCode = -1;      // -1: did not exit normally (crashed or was killed)
    std::string out;
    std::string err;
};

// Runs a program with args in workDir (stdin from /dev/null); environment
// holds NAME=VALUE entries that replace or add to this process's own.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& workDir, const std::vector<std::string>& environment = {});
// The same for zarnet-render.
ProgramResult runRender(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                        const std::vector<std::string>& environment = {});

// A fresh empty folder of this test's own under the temporary folder,
// removed with its contents when the test program exits.
std::filesystem::path freshFolder(const std::string& name);

void writeText(const std::filesystem::path& path, const std::string& text);
void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace zarnet::test
