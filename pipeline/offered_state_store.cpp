/*
 * Forwards the StateStore calls to a function table that the host may offer as a suite. The
 * constructor acquires it and the destructor releases it; in between, suite_ being null is the one
 * sign that there is no store.
 */
#include "pipeline/offered_state_store.h"

namespace zarnet {

namespace {

// The record is a local of each call below, so its address is good only until that call returns.
ZarnetStateDescription described(const StateView& v) {
    return {v.identity, v.step, v.gridN, v.dyeN, 0, v.key, v.keyBytes, v.stateBytes};
}

}  // namespace

OfferedStateStore::OfferedStateStore(const SPBasicSuite* basic) : basic_(basic) {
    if (!basic_ || !basic_->AcquireSuite) return;
    const void* suite = nullptr;
    if (basic_->AcquireSuite(kZarnetStateStoreSuite, kZarnetStateStoreSuiteVersion1, &suite) != kSPNoError) return;
    suite_ = static_cast<const ZarnetStateStoreSuite1*>(suite);
    // A suite without its functions is as good as none; still released.
    if (suite_ && (!suite_->has || !suite_->load || !suite_->save)) {
        if (basic_->ReleaseSuite) basic_->ReleaseSuite(kZarnetStateStoreSuite, kZarnetStateStoreSuiteVersion1);
        suite_ = nullptr;
    }
}

OfferedStateStore::~OfferedStateStore() {
    // A suite rejected in the constructor was released there and nulled, so it is not released
    // twice.
    if (suite_ && basic_->ReleaseSuite) basic_->ReleaseSuite(kZarnetStateStoreSuite, kZarnetStateStoreSuiteVersion1);
}

// has, load and save use suite_ unchecked: reach them through get(), which is null without a
// store.
bool OfferedStateStore::has(const StateView& state) {
    const ZarnetStateDescription d = described(state);
    return suite_->has(suite_->store, &d) != 0;
}

StateLoad OfferedStateStore::load(const StateView& state, void* bytes) {
    const ZarnetStateDescription d = described(state);
    switch (suite_->load(suite_->store, &d, bytes)) {
        case ZARNET_STATE_LOADED: return StateLoad::loaded;
        case ZARNET_STATE_ABSENT: return StateLoad::absent;
        // Any status other than the two above counts as unusable.
        default: return StateLoad::unusable;
    }
}

void OfferedStateStore::save(const StateView& state, const void* bytes) {
    const ZarnetStateDescription d = described(state);
    suite_->save(suite_->store, &d, bytes);
}

}  // namespace zarnet
