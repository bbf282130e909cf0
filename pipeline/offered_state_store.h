#pragma once
// The state store as the hosting program may offer it (suites/
// state_store_suite.h): acquired for one frame when the host has it, absent
// otherwise (every real host), and then the frame runs as it always did.

#include "gpu/stored_states.h"
#include "sdk/SPBasic.h"
#include "suites/state_store_suite.h"

namespace zarnet {

class OfferedStateStore final : public StateStore {
public:
    explicit OfferedStateStore(const SPBasicSuite* basic);
    ~OfferedStateStore() override;
    OfferedStateStore(const OfferedStateStore&) = delete;
    OfferedStateStore& operator=(const OfferedStateStore&) = delete;

    // Null when the host offers no store.
    StateStore* get() { return suite_ ? this : nullptr; }
    // False only in a simulation pass: the frame's pixels are not used.
    bool shadeFrames() const { return !suite_ || suite_->shadeFrames != 0; }

    bool has(const StateView& state) override;
    StateLoad load(const StateView& state, void* bytes) override;
    void save(const StateView& state, const void* bytes) override;
    int32_t lastStep() const override { return suite_ ? suite_->lastStep : -1; }

private:
    const SPBasicSuite* basic_;
    const ZarnetStateStoreSuite1* suite_ = nullptr;
};

}  // namespace zarnet
