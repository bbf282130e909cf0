#pragma once
// A failure the user caused or can fix (bad option, bad scene, unreadable
// file). main prints its message as one line, then its details (such as a
// compiler's messages) a line each, and exits non-zero; everything else that
// escapes is a fault of the program.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zarnet {

struct RenderError : std::runtime_error {
    using std::runtime_error::runtime_error;
    RenderError(const std::string& message, std::vector<std::string> lines)
        : std::runtime_error(message), details(std::move(lines)) {}

    std::vector<std::string> details;
};

}  // namespace zarnet
