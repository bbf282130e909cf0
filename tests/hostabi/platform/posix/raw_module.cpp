// Shared objects: dlopen and dlsym; the property list is the file beside the
// module with the extension .pipl.

#include "raw_module.h"

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace hostabi {

// The extension is cut off only when the last dot follows the last slash: "/a.b/module" keeps its
// full path and asks for "/a.b/module.pipl".
RawModule::RawModule(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    const std::string base =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
    std::ifstream in(base + ".pipl", std::ios::binary);
    if (!in) throw std::runtime_error("no property list " + base + ".pipl beside " + path);
    pipl_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

    // RTLD_NOW resolves undefined symbols here, so a missing one fails the load and not some later
    // call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error("cannot load " + path + ": " + dlerror());
    entry_ = dlsym(handle_, "EffectMain");
    if (!entry_) {
        // A throwing constructor runs no destructor, so the handle is closed by hand.
        dlclose(handle_);
        throw std::runtime_error(path + " exports no EffectMain");
    }
}

RawModule::~RawModule() {
    dlclose(handle_);
}

}  // namespace hostabi
