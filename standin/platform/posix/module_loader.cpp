// Shared objects: dlopen and dlsym, the property list in a file beside the
// module with its name and the extension .pipl (Zarnet.so -> Zarnet.pipl).

#include "standin/module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <cstdint>
#include <fstream>
#include <system_error>

#include "standin/platform/posix/module_file.h"

namespace zarnet::standin {
namespace {

// Far more than any property list holds; a larger file is not one, and is not read.
constexpr std::uintmax_t LARGEST_PROPERTY_LIST = 1 << 20;

}  // namespace

LoadedModule::LoadedModule(const std::string& path) : path_(path) {
    // The loader faults (SIGBUS) on a file shorter than its segments: refuse it first.
    if (const std::string problem = moduleFileProblem(path); !problem.empty())
        throw ModuleError("cannot load effect module " + path + ": " + problem);
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        throw ModuleError("cannot load effect module " + path + ": " + (why != nullptr ? why : "unknown error"));
    }
}

LoadedModule::~LoadedModule() { dlclose(handle_); }

PropertyListBytes LoadedModule::propertyList() const {
    const std::filesystem::path file = std::filesystem::path(path_).replace_extension(".pipl");
    PropertyListBytes list{.bytes = {}, .where = file.string()};
    const auto fail = [&](const std::string& why) {
        return ModuleError("cannot load effect module " + path_ + ": " + why);
    };
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        throw fail("it has no property list (no file " + list.where + " beside it)");
    if (ec) throw fail("cannot read its property list " + list.where + ": " + ec.message());
    if (status.type() != std::filesystem::file_type::regular)
        throw fail("its property list " + list.where + " is not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) throw fail("cannot read its property list " + list.where + ": " + ec.message());
    if (size > LARGEST_PROPERTY_LIST)
        throw fail("its property list " + list.where + " is " + std::to_string(size) + " bytes, too large to be one");
    list.bytes.resize(static_cast<std::size_t>(size));
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(list.bytes.data()), static_cast<std::streamsize>(size));
    // A file that shrank while being read ends early: the reader sees the bytes that were there.
    if (in.bad() || !in.is_open()) throw fail("cannot read its property list " + list.where);
    list.bytes.resize(static_cast<std::size_t>(in.gcount()));
    return list;
}

ModuleFunction LoadedModule::function(const std::string& name) const {
    return reinterpret_cast<ModuleFunction>(dlsym(handle_, name.c_str()));
}

}  // namespace zarnet::standin
