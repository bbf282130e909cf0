#include "gpu/sim_state_key.h"

#include <bit>

namespace zarnet {

namespace {

constexpr std::size_t allControlWords() {
    std::size_t n = 0;
    for (const Control& c : CONTROLS) n += std::size_t(controlWords(c));
    return n;
}

// Every field is 4 bytes and no two share bytes, so a new field of any type
// grows the record: this fails the build until the field is a control's or
// sorted into a list above.
static_assert(sizeof(SimSettings) == 4 * (allControlWords() + LAYER_FLAGS.size() + LAYER_INTEGERS.size() +
                                          LAYER_PLACEMENT.size() + EMITTER_VELOCITIES.size() +
                                          SHADING_CHOICES.size()),
              "settings changed: give the field a control or a list in gpu/sim_state_key.h");

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

bool sameMap(const MapIdentity& a, const MapIdentity& b) { return a.known && b.known && a.hash == b.hash; }

}  // namespace

SteppedSettings steppedSettings(const SimSettings& s) {
    SteppedSettings words{};
    std::size_t k = 0;
    for (auto field : LAYER_FLAGS) words[k++] = s.*field ? 1u : 0u;
    for (auto field : LAYER_INTEGERS) words[k++] = static_cast<uint32_t>(s.*field);
    for (auto field : LAYER_PLACEMENT) words[k++] = bits(s.*field);
    for (const Control& c : CONTROLS) {
        if (!stepped(c)) continue;
        readControlWords(c, s, words.data() + k);
        k += std::size_t(controlWords(c));
    }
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
