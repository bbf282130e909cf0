#pragma once
// Host suites by name and version through the basic suite. A suite is
// acquired the first time it is used and released when its holder goes out
// of scope. A missing suite throws PF_Err_BAD_CALLBACK_PARAM, which the entry
// point returns to the host.

#include <cstdint>

#include "sdk/AE_Effect.h"
#include "sdk/SPBasic.h"

namespace zarnet {

template <class Suite>
class HostSuite {
public:
    HostSuite(const SPBasicSuite* basic, const char* name, int32_t version)
        : basic_(basic), name_(name), version_(version) {}
    HostSuite(const HostSuite&) = delete;
    HostSuite& operator=(const HostSuite&) = delete;
    ~HostSuite() {
        if (suite_ && basic_->ReleaseSuite) basic_->ReleaseSuite(name_, version_);
    }

    const Suite& get() {
        if (!suite_) {
            if (!basic_ || !basic_->AcquireSuite) throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
            const void* suite = nullptr;
            if (basic_->AcquireSuite(name_, version_, &suite) != kSPNoError || !suite)
                throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
            suite_ = static_cast<const Suite*>(suite);
        }
        return *suite_;
    }
    const Suite* operator->() { return &get(); }

private:
    const SPBasicSuite* basic_;
    const char* name_;
    int32_t version_;
    const Suite* suite_ = nullptr;
};

// Releases a host object when the scope is left by an exception; on the
// normal path release() runs the same step and lets its errors through.
template <class Release>
class HostObjectGuard {
public:
    explicit HostObjectGuard(Release release) : release_(release) {}
    HostObjectGuard(const HostObjectGuard&) = delete;
    HostObjectGuard& operator=(const HostObjectGuard&) = delete;
    ~HostObjectGuard() {
        if (!active_) return;
        try {
            release_();
        } catch (...) {
        }
    }
    void release() {
        active_ = false;
        release_();
    }

private:
    Release release_;
    bool active_ = true;
};

}  // namespace zarnet
