#include "gpu/sim_state_key.h"

#include <bit>

namespace zarnet {

namespace {

// A field added to the settings must be sorted into the stepped lists above
// or knowingly left out of them; this fails the build until it is.
static_assert(sizeof(SimSettings) == 380, "settings changed: update the stepped field lists");

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

bool sameMap(const MapIdentity& a, const MapIdentity& b) { return a.known && b.known && a.hash == b.hash; }

}  // namespace

SteppedSettings steppedSettings(const SimSettings& s) {
    SteppedSettings words{};
    std::size_t k = 0;
    for (auto field : STEPPED_FLAGS) words[k++] = s.*field ? 1u : 0u;
    for (auto field : STEPPED_INTEGERS) words[k++] = static_cast<uint32_t>(s.*field);
    for (auto field : STEPPED_FLOATS) words[k++] = bits(s.*field);
    return words;
}

SimStateKey simStateKey(const SimSettings& settings, float dt, int32_t gridN, const DeviceMaps& maps) {
    return {steppedSettings(settings), bits(dt), gridN, maps};
}

bool sameStateKey(const SimStateKey& a, const SimStateKey& b) {
    return a.settings == b.settings && a.dt == b.dt && a.gridN == b.gridN && sameMap(a.maps.edge, b.maps.edge) &&
           sameMap(a.maps.colour, b.maps.colour) && sameMap(a.maps.collider, b.maps.collider);
}

}  // namespace zarnet
