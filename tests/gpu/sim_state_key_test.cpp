// The identity of a simulation state: every settings field is either stepped
// or knowingly left out, comparisons are on bit patterns, and the map hash
// tells apart grids that differ in one bit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "gpu/byte_hash.h"
#include "gpu/sim_state_key.h"

namespace zarnet::test {
namespace {

// Left out on purpose: set per step by the driver, or read only by the shading.
constexpr float SimSettings::*PER_STEP_OR_SHADING_FLOATS[] = {
    &SimSettings::srcX,       &SimSettings::srcY,           &SimSettings::forceDirX,  &SimSettings::forceDirY,
    &SimSettings::srcX2,      &SimSettings::srcY2,          &SimSettings::forceDir2X, &SimSettings::forceDir2Y,
    &SimSettings::brightness, &SimSettings::bloomIntensity, &SimSettings::bloomThreshold,
    &SimSettings::saturation, &SimSettings::exposure,       &SimSettings::opacity,
};
constexpr int32_t SimSettings::*SHADING_INTEGERS[] = {&SimSettings::blendMode, &SimSettings::ssaaCount,
                                                       &SimSettings::renderBicubic};

template <class T, class Fields>
void mark(std::vector<int>& covered, const SimSettings& s, const Fields& fields) {
    const auto* base = reinterpret_cast<const unsigned char*>(&s);
    for (auto field : fields) {
        const auto* at = reinterpret_cast<const unsigned char*>(&(s.*field));
        for (std::size_t k = 0; k < sizeof(T); ++k) ++covered[std::size_t(at - base) + k];
    }
}

TEST(SimStateKey, EveryFieldIsSteppedOrLeftOutOnPurpose) {
    const SimSettings s{};
    std::vector<int> covered(sizeof(SimSettings), 0);
    mark<bool>(covered, s, STEPPED_FLAGS);
    mark<int32_t>(covered, s, STEPPED_INTEGERS);
    mark<float>(covered, s, STEPPED_FLOATS);
    mark<float>(covered, s, PER_STEP_OR_SHADING_FLOATS);
    mark<int32_t>(covered, s, SHADING_INTEGERS);
    // Uncovered bytes may only be the padding after a flag: fewer than 4 in a row.
    std::size_t run = 0;
    for (std::size_t k = 0; k < covered.size(); ++k) {
        EXPECT_LE(covered[k], 1) << "byte " << k << " listed twice";
        run = covered[k] == 0 ? run + 1 : 0;
        EXPECT_LT(run, 4u) << "bytes up to " << k << " belong to no list";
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
