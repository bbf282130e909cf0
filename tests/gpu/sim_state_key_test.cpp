// The identity of a simulation state: every settings field is either stepped
// or knowingly left out, comparisons are on bit patterns, and the map hash
// tells apart grids that differ in one bit.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "gpu/byte_hash.h"
#include "gpu/controls.h"
#include "gpu/sim_state_key.h"

namespace zarnet::test {
namespace {

template <class T, class Fields>
void mark(std::vector<int>& covered, const SimSettings& s, const Fields& fields) {
    const auto* base = reinterpret_cast<const unsigned char*>(&s);
    for (auto field : fields) {
        if (!field) continue;
        const auto* at = reinterpret_cast<const unsigned char*>(&(s.*field));
        for (std::size_t k = 0; k < sizeof(T); ++k) ++covered[std::size_t(at - base) + k];
    }
}

// Every byte of the settings is one control's field or in one list of the
// fields no control fills: none twice, none left over (no padding either).
TEST(SimStateKey, EveryFieldIsAControlsOrListedOnce) {
    const SimSettings s{};
    std::vector<int> covered(sizeof(SimSettings), 0);
    for (const Control& c : CONTROLS) {
        mark<float>(covered, s, std::array{c.a, c.b, c.c});
        mark<int32_t>(covered, s, std::array{c.integer});
        mark<uint32_t>(covered, s, std::array{c.flag});
    }
    mark<uint32_t>(covered, s, LAYER_FLAGS);
    mark<int32_t>(covered, s, LAYER_INTEGERS);
    mark<float>(covered, s, LAYER_PLACEMENT);
    mark<float>(covered, s, EMITTER_VELOCITIES);
    mark<int32_t>(covered, s, SHADING_CHOICES);
    for (std::size_t k = 0; k < covered.size(); ++k) EXPECT_EQ(covered[k], 1) << "byte " << k;
}

// A control the step reads is in the key; one only the shading reads is not.
TEST(SimStateKey, KeyFollowsTheTablesReaders) {
    const SimSettings base{};
    const DeviceMaps maps{};
    const SimStateKey key = simStateKey(base, 0.1f, 384, maps);
    for (const Control& c : CONTROLS) {
        if (controlWords(c) == 0) continue;
        SCOPED_TRACE(c.name);
        SimSettings changed = base;
        uint32_t words[3] = {};
        readControlWords(c, changed, words);
        for (uint32_t& w : words) w ^= 0x00400001u;
        writeControlWords(c, changed, words);
        EXPECT_EQ(!sameStateKey(key, simStateKey(changed, 0.1f, 384, maps)),
                  c.reader == Reader::STEP || c.reader == Reader::GRID);
    }
}

TEST(SimStateKey, ComparesBitPatterns) {
    SimSettings a{};
    a.quality = 1;
    const DeviceMaps maps{};
    const SimStateKey key = simStateKey(a, 0.1f, 384, maps);
    EXPECT_TRUE(sameStateKey(key, simStateKey(a, 0.1f, 384, maps)));

    SimSettings negativeZero = a;
    negativeZero.gravity = -0.0f;
    EXPECT_FALSE(sameStateKey(key, simStateKey(negativeZero, 0.1f, 384, maps)));
    EXPECT_FALSE(sameStateKey(key, simStateKey(a, std::nextafter(0.1f, 1.0f), 384, maps)));
    SimSettings nan = a;
    nan.swirl = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(sameStateKey(simStateKey(nan, 0.1f, 384, maps), simStateKey(nan, 0.1f, 384, maps)));

    SimSettings look = a;
    look.brightness = 3.0f;
    look.srcX = 0.9f;
    EXPECT_TRUE(sameStateKey(key, simStateKey(look, 0.1f, 384, maps))) << "neither is stepped as a constant";

    DeviceMaps unknown = maps;
    unknown.collider.known = false;
    EXPECT_FALSE(sameStateKey(simStateKey(a, 0.1f, 384, unknown), simStateKey(a, 0.1f, 384, unknown)));
    DeviceMaps other = maps;
    other.edge.hash = 1;
    EXPECT_FALSE(sameStateKey(key, simStateKey(a, 0.1f, 384, other)));
}

TEST(SimStateKey, MapHashSeesEveryBit) {
    std::vector<float> grid(384 * 384, 0.25f);
    const uint64_t base = hashBytes(grid.data(), grid.size() * sizeof(float));
    EXPECT_EQ(base, hashBytes(grid.data(), grid.size() * sizeof(float)));
    // Sign flips in two words cancel under a plain multiply-and-xor hash.
    std::vector<float> twoSigns = grid;
    twoSigns[10] = -0.25f;
    twoSigns[5000] = -0.25f;
    EXPECT_NE(base, hashBytes(twoSigns.data(), twoSigns.size() * sizeof(float)));
    std::vector<float> last = grid;
    last.back() = std::nextafter(0.25f, 1.0f);
    EXPECT_NE(base, hashBytes(last.data(), last.size() * sizeof(float)));
    EXPECT_NE(hashBytes(grid.data(), 5), hashBytes(grid.data(), 6)) << "the length counts, tails too";
}

}  // namespace
}  // namespace zarnet::test
