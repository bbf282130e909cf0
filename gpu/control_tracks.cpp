/*
 * Builds one step's settings by writing that step's row of control words over a copy of the base
 * settings.
 */
#include "gpu/control_tracks.h"

#include <algorithm>

namespace zarnet {

SimSettings settingsAtStep(const SimSettings& settings, const ControlTracks& tracks, int32_t i) {
    SimSettings s = settings;
    if (!tracks.words || tracks.count <= 0 || tracks.len <= 0) return s;
    // Steps outside the tracks take the nearest row: with len 10, step 12 reads row 9.
    const uint32_t* row = tracks.words + std::size_t(std::clamp(i, 0, tracks.len - 1)) * std::size_t(tracks.stride);
    for (int32_t k = 0; k < tracks.count; ++k) {
        const Control& c = controlAt(tracks.positions[k]);
        writeControlWords(c, s, row);
        row += controlWords(c);
    }
    return s;
}

}  // namespace zarnet
