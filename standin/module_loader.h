#pragma once
// Loading an effect module the platform's way: a shared object with its
// property list in a file beside it, or a DLL carrying it as a resource.
// One implementation per platform (standin/platform/<platform>/), chosen by
// the build.

#include <cstddef>
#include <string>
#include <vector>

#include "standin/module_error.h"

namespace zarnet::standin {

// Any exported function, to be cast to its real type by the caller.
using ModuleFunction = void (*)();

// The bytes of a module's property list and where they were read.
struct PropertyListBytes {
    std::vector<std::byte> bytes{};
    std::string where{};  // follows "the property list": its file, or "in resource PiPL 16000"
};

// A loaded module; unloaded when destroyed.
class LoadedModule {
public:
    // Loads the module file at an absolute path (UTF-8); throws ModuleError
    // naming the path and why it cannot be loaded.
    explicit LoadedModule(const std::string& path);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // Throws ModuleError when the module has no property list or it cannot be read.
    PropertyListBytes propertyList() const;
    // Null when the module exports no function of that name.
    ModuleFunction function(const std::string& name) const;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    void* handle_ = nullptr;
};

}  // namespace zarnet::standin
