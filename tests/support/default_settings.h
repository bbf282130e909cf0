#pragma once
// The settings a fresh instance renders with: every control at its default,
// converted as pre-render converts it, completed as smart render completes
// it at full resolution, with the source points on the frame's grid.

#include "gpu/sim_settings.h"

namespace zarnet::test {

// Grid-normalised position of a point at fraction f of the frame.
inline constexpr float gridPosition(float f) { return f * 0.6666667f + 0.16666667f; }

inline SimSettings defaultSimSettings(int layerWidth = 960, int layerHeight = 540) {
    SimSettings s;
    s.layerWidth = layerWidth;
    s.layerHeight = layerHeight;
    s.srcX = gridPosition(0.5f);
    s.srcY = gridPosition(0.5f);
    s.rotationDeg = 90.0f;
    s.srcX2 = gridPosition(0.65f);
    s.srcY2 = gridPosition(0.5f);
    s.rotation2Deg = 270.0f;
    s.emitRadius = 0.3f;
    s.force = 60.0f;
    s.intensity = 1.2f;
    s.spreadDeg = 45.0f;
    s.life = 0.1f;
    s.fade = 0.15f;
    s.cellLife = 0.0f;
    s.launchSpeed = 1.0f;
    s.simSpeed = 0.1f;
    s.gravity = -0.05f;
    s.buoyancy = 0.3f;
    s.vorticity = 10.0f;
    s.turb_size = 0.5f;
    s.turb_speed = 1.0f;
    s.dissipation = 0.06f;
    s.tailLength = 0.5f;
    s.velocityDissipation = 0.2f;
    s.frontBombe = 1.0f;
    s.wakeWidth = 0.5f;
    s.brightness = 0.5f;
    s.bloomIntensity = 0.1f;
    s.bloomThreshold = 0.15f;
    s.colorMode = 3;
    s.tintR = s.tintG = s.tintB = 1.0f;
    s.cAR = s.cAG = s.cAB = 1.0f;
    s.cBR = 1.0f;
    s.cBG = 50.0f / 255.0f;
    s.cBB = 150.0f / 255.0f;
    s.colorMode2 = 3;
    s.tintR2 = s.tintG2 = s.tintB2 = 1.0f;
    s.cAR2 = s.cAG2 = s.cAB2 = 1.0f;
    s.cBR2 = 50.0f / 255.0f;
    s.cBG2 = 150.0f / 255.0f;
    s.cBB2 = 1.0f;
    s.blendMode = 2;
    s.opacity = 1.0f;
    s.quality = 2;
    s.gradientPeriod = 1.5f;
    s.bounce = 0.5f;
    s.friction = 0.3f;
    s.ssaaCount = 4;
    s.renderBicubic = 1;
    return s;
}

// Simulated time of one frame at these settings (30 frames per second).
inline float frameDt(const SimSettings& s) { return s.simSpeed * (1.0f / 30.0f); }

}  // namespace zarnet::test
