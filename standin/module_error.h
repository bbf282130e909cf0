#pragma once
// Why an effect module could not be loaded, one line naming the module.

#include <stdexcept>

namespace zarnet::standin {

// The module could not be loaded, its property list names no usable entry
// point, or the module does not export the one it names.
class ModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace zarnet::standin
