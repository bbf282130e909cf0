#pragma once
// A suite that the program hosting the effect may offer beside the host's
// own, through the host's basic suite under the name below: a store for
// simulation states that outlives the process. A host without it answers
// AcquireSuite with an error, as for any suite it lacks, and the effect then
// keeps its states in memory only, exactly as before. The effect hands over
// the raw state bytes; how the store keeps them (files, compression) is the
// store's own. Plain C layout with fixed-size fields: the two sides are
// built separately.

#include <cstdint>

#define kZarnetStateStoreSuite "Zarnet State Store Suite"
#define kZarnetStateStoreSuiteVersion1 1

extern "C" {

// One state: the evolving buffers after `step`, decided by the `key` bytes
// (everything the state depends on), known by `identity` (a hash of them).
struct ZarnetStateDescription {
    uint64_t identity;
    int32_t step;
    int32_t gridN;       // simulation grid edge
    int32_t dyeN;        // fine dye grid edge
    int32_t reserved;    // 0
    const void* key;
    uint64_t keyBytes;
    uint64_t stateBytes;  // the raw state, as the effect reads and writes it
};

// load's answers.
#define ZARNET_STATE_ABSENT 0
#define ZARNET_STATE_LOADED 1
#define ZARNET_STATE_UNUSABLE 2  // present but not this state: the store has told its user why

struct ZarnetStateStoreSuite1 {
    void* store;  // handed back to every function
    // 0: the frames are only simulated (a simulation pass): their pixels are
    // not used, so the effect leaves them transparent and skips the shading.
    int32_t shadeFrames;
    // The store also wants the state after this step (the last frame its
    // user will ask for); -1: none beyond the regular ones.
    int32_t lastStep;
    // 1 when the store holds a state of that identity and key (it may still
    // prove unusable when loaded), else 0.
    int32_t (*has)(void* store, const ZarnetStateDescription* state);
    // Fills `bytes` (stateBytes of them) with the state; ZARNET_STATE_* .
    int32_t (*load)(void* store, const ZarnetStateDescription* state, void* bytes);
    // Keeps a copy of the state's bytes; 1 when kept. A store that cannot
    // write tells its user and answers 0; the effect goes on.
    int32_t (*save)(void* store, const ZarnetStateDescription* state, const void* bytes);
};

}  // extern "C"
