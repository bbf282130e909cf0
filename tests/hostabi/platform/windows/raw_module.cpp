// DLLs: LoadLibraryA and GetProcAddress; the property list is the module's
// resource of type PiPL, id 16000.

#include "raw_module.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>

namespace hostabi {

RawModule::RawModule(const std::string& path) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) throw std::runtime_error("cannot load " + path + " (error " + std::to_string(GetLastError()) + ")");
    handle_ = module;
    entry_ = reinterpret_cast<void*>(GetProcAddress(module, "EffectMain"));
    // Each lookup runs only if the one before it succeeded, so null bytes stand for a failure at
    // any of the three steps.
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(16000), "PiPL");
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!entry_ || !bytes) {
        // A throwing constructor runs no destructor, so the module is freed by hand.
        FreeLibrary(module);
        throw std::runtime_error(path + (entry_ ? " has no PiPL resource 16000" : " exports no EffectMain"));
    }
    pipl_.resize(SizeofResource(module, resource));
    // The list is copied out, so its reader needs no pointer into the loaded module.
    std::memcpy(pipl_.data(), bytes, pipl_.size());
}

RawModule::~RawModule() {
    FreeLibrary(static_cast<HMODULE>(handle_));
}

}  // namespace hostabi
