#include "gpu/sim_state_key.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "gpu/simulate.h"

namespace zarnet {

namespace {

// A field added to the settings must be sorted into the stepped lists above
// or knowingly left out of them; this fails the build until it is.
static_assert(sizeof(SimSettings) == 380, "settings changed: update the stepped field lists");

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

// The bijective finaliser of SplitMix64: every input bit reaches every output bit.
uint64_t mix(uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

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

bool sameEmitters(const EmitterStep& a, const EmitterStep& b) {
    static_assert(sizeof(EmitterStep) == 8 * sizeof(float), "no padding between the fields");
    return std::memcmp(&a, &b, sizeof(EmitterStep)) == 0;
}

EmitterStep emittersAt(const SimSettings& s, const EmitterPaths& paths, int32_t i) {
    EmitterStep e{s.srcX, s.srcY, 0.0f, 0.0f, s.srcX2, s.srcY2, s.forceDir2X, s.forceDir2Y};
    // The position a path left at its last point carries on; only a move into i has a velocity.
    auto follow = [&](const float* path, float& x, float& y, float& vx, float& vy) {
        vx = 0.0f;
        vy = 0.0f;
        if (!path || paths.pathLen <= 0 || i < 0) return;
        const int32_t at = std::min(i, paths.pathLen - 1);
        followPath(path, paths.pathLen, at, x, y, vx, vy);
        if (at != i) vx = vy = 0.0f;
    };
    follow(paths.path1, e.srcX, e.srcY, e.forceDirX, e.forceDirY);
    if (s.enablePoint2) follow(paths.path2, e.srcX2, e.srcY2, e.forceDir2X, e.forceDir2Y);
    return e;
}

void placeEmitters(SimSettings& s, const EmitterStep& e) {
    s.srcX = e.srcX;
    s.srcY = e.srcY;
    s.forceDirX = e.forceDirX;
    s.forceDirY = e.forceDirY;
    s.srcX2 = e.srcX2;
    s.srcY2 = e.srcY2;
    s.forceDir2X = e.forceDir2X;
    s.forceDir2Y = e.forceDir2Y;
}

uint64_t hashBytes(const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    uint64_t h = mix(bytes);
    std::size_t k = 0;
    for (; k + 8 <= bytes; k += 8) {
        uint64_t word;
        std::memcpy(&word, p + k, 8);
        h = std::rotl(h ^ mix(word), 27) * 0x9E3779B97F4A7C15ull;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p + k, bytes - k);
    return mix(h ^ mix(tail + 1));
}

}  // namespace zarnet
