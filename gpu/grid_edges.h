#pragma once
// The grids' edges: the simulation grid's, and the fine dye grid's at each
// quality (1 Standard, 2 High, 3 Ultra, 4 Extreme).

#include <algorithm>
#include <cstdint>

namespace zarnet {

// Simulation grid edge; the program is always built with N_GRID at this value.
inline constexpr int32_t GRID_N = 384;
// Largest fine dye edge (quality Extreme).
inline constexpr int32_t MAX_DYE_N = 4608;

inline constexpr int32_t QUALITY_STANDARD = 1;
inline constexpr int32_t QUALITY_EXTREME = 4;

// The fine dye edge a quality renders on, over a simulation grid of gridN:
// 2, 4, 8 or 12 times it, at most MAX_DYE_N; a value outside 1..4 is Standard's.
inline constexpr int32_t fineGridEdge(int32_t quality, int32_t gridN) {
    int32_t factor = 2;
    switch (quality) {
        case 2: factor = 4; break;
        case 3: factor = 8; break;
        case 4: factor = 12; break;
        default: break;
    }
    return std::min(factor * gridN, MAX_DYE_N);
}

// The fine dye edge initialize allocates for: quality Standard's, the smallest.
inline constexpr int32_t FIRST_FINE_EDGE = fineGridEdge(QUALITY_STANDARD, GRID_N);

}  // namespace zarnet
