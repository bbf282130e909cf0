/*
 * Works out where both emitters stand at a step and how fast they move. emittersAt starts from the
 * settings' fields and lets followPath overwrite them where a path applies; placeEmitters writes
 * the result into a settings record, and sameEmitters tells whether two results match.
 */
#include "gpu/emitter_steps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zarnet {

void followPath(const float* path, int32_t pathLen, int32_t frame, float& x, float& y, float& vx, float& vy) {
    vx = 0.0f;
    vy = 0.0f;
    if (!path || frame < 0 || frame >= pathLen) return;
    const float* p = path + 2 * frame;
    x = p[0];
    y = p[1];
    // Frame 0 has no pair before it, so p[-2] would read ahead of the array.
    if (frame == 0) return;
    const float dx = p[0] - p[-2];
    const float dy = p[1] - p[-1];
    if (std::sqrt(dx * dx + dy * dy) > PATH_MOVE_EPSILON) {
        vx = dx * PATH_VELOCITY_SCALE;
        vy = dy * PATH_VELOCITY_SCALE;
    }
}

bool sameEmitters(const EmitterStep& a, const EmitterStep& b) {
    static_assert(sizeof(EmitterStep) == 8 * sizeof(float), "no padding between the fields");
    // Bytes, not values: 0.0 and -0.0 differ, while two NaNs with the same bits match.
    return std::memcmp(&a, &b, sizeof(EmitterStep)) == 0;
}

EmitterStep emittersAt(const SimSettings& s, const EmitterPaths& paths, int32_t i) {
    // The first emitter's velocity starts at 0, the second's at the settings' values, which must
    // survive when the second point is off.
    EmitterStep e{s.srcX, s.srcY, 0.0f, 0.0f, s.srcX2, s.srcY2, s.forceDir2X, s.forceDir2Y};
    // The position a path left at its last point carries on; only a move into i has a velocity.
    auto follow = [&](const float* path, float& x, float& y, float& vx, float& vy) {
        vx = 0.0f;
        vy = 0.0f;
        if (!path || paths.pathLen <= 0 || i < 0) return;
        const int32_t at = std::min(i, paths.pathLen - 1);
        followPath(path, paths.pathLen, at, x, y, vx, vy);
        // With pathLen 10 and i = 12, frame 9 gives the position, but its velocity belongs to the
        // move from 8 to 9 and is dropped.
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

}  // namespace zarnet
