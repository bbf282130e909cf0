#pragma once
// A failure the user caused or can fix (bad option, bad scene, unreadable
// file). main prints its message alone and exits non-zero; everything else
// that escapes is a fault of the program.

#include <stdexcept>
#include <string>

namespace zarnet {

struct RenderError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace zarnet
