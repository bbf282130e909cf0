// DLLs: LoadLibraryW and GetProcAddress, the property list compiled into the
// module as resource PiPL 16000 (US English).

#include "standin/module_loader.h"

#include <windows.h>

#include <cstring>
#include <system_error>

namespace zarnet::standin {
namespace {

// The exact ID and language the lookup in propertyList asks for; the name below them only feeds
// error texts, so change them together.
constexpr WORD PIPL_ID = 16000;
constexpr WORD PIPL_LANGUAGE = 1033;
constexpr const char* PIPL_RESOURCE = "resource PiPL 16000";

// Reads the calling thread's last error code, which the next Windows call may overwrite, so call
// it straight after the one that failed.
std::string lastError() {
    const DWORD code = GetLastError();
    return std::system_category().message(static_cast<int>(code)) + " (error " + std::to_string(code) + ")";
}

// Paths are UTF-8 throughout the stand-in; Windows takes UTF-16.
std::wstring wide(const std::string& utf8) {
    // The conversion call fails on a length of zero, so empty text returns here. Malformed UTF-8
    // also comes back empty, and the constructor reports both with the same message.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    // With no buffer the call only measures. The explicit length leaves out a terminator: the 6
    // bytes of "é.dll" give 5 UTF-16 units, and the string then allocates exactly that.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, out.data(), n);
    return out;
}

HMODULE module(void* handle) { return static_cast<HMODULE>(handle); }

}  // namespace

LoadedModule::LoadedModule(const std::string& path) : path_(path) {
    const std::wstring widePath = wide(path);
    if (widePath.empty()) throw ModuleError("cannot load effect module " + path + ": the path is not UTF-8 text");
    handle_ = LoadLibraryW(widePath.c_str());
    if (handle_ == nullptr) throw ModuleError("cannot load effect module " + path + ": " + lastError());
}

// A constructor that throws never gets here, so the handle is not null.
LoadedModule::~LoadedModule() { FreeLibrary(module(handle_)); }

PropertyListBytes LoadedModule::propertyList() const {
    PropertyListBytes list{.bytes = {}, .where = std::string("in ") + PIPL_RESOURCE};
    HRSRC resource = FindResourceExW(module(handle_), L"PiPL", MAKEINTRESOURCEW(PIPL_ID), PIPL_LANGUAGE);
    if (resource == nullptr)
        throw ModuleError("cannot load effect module " + path_ + ": it has no property list (no " + PIPL_RESOURCE +
                          ", language 1033)");
    HGLOBAL loaded = LoadResource(module(handle_), resource);
    // LockResource returns a pointer into the loaded module, with nothing to unlock or free. The
    // bytes are copied below so that the list stays valid after the module is released.
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr)
        throw ModuleError("cannot load effect module " + path_ + ": cannot read its property list (" + PIPL_RESOURCE +
                          "): " + lastError());
    list.bytes.resize(SizeofResource(module(handle_), resource));
    if (!list.bytes.empty()) std::memcpy(list.bytes.data(), data, list.bytes.size());
    return list;
}

ModuleFunction LoadedModule::function(const std::string& name) const {
    // A name the module does not export gives null rather than an exception, so callers must test
    // the result. The pointer is good only while the module stays loaded.
    return reinterpret_cast<ModuleFunction>(GetProcAddress(module(handle_), name.c_str()));
}

}  // namespace zarnet::standin
