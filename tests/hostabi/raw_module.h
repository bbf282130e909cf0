#pragma once
// The built effect module, opened the way the host opens it: the library,
// its exported EffectMain and its property list bytes. One small file per
// platform implements it (platform/<name>/raw_module.cpp).

#include <string>
#include <vector>

namespace hostabi {

class RawModule {
public:
    // Throws std::runtime_error naming the path and what failed.
    explicit RawModule(const std::string& path);
    ~RawModule();
    RawModule(const RawModule&) = delete;
    RawModule& operator=(const RawModule&) = delete;

    void* entry() const { return entry_; }  // EffectMain
    const std::vector<unsigned char>& propertyList() const { return pipl_; }

private:
    void* handle_ = nullptr;
    void* entry_ = nullptr;
    std::vector<unsigned char> pipl_;
};

}  // namespace hostabi
