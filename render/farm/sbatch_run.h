#pragma once
// Runs a scheduler command (sbatch, scancel) found on PATH, as its own
// argument vector: nothing passes through a shell.

#include <string>
#include <vector>

namespace zarnet {

struct CommandResult {
    int exitCode = -1;  // -1: could not be started, or ended by a signal
    std::string out;    // standard output; its standard error is ours
};

// Runs argv[0] from PATH with `input` on its standard input.
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input);

}  // namespace zarnet
