#pragma once
// Every value the simulation and the shading read, after conversion from the
// host's parameter values. Plain data: copied whole, never written back.
// Fields that feed a kernel argument unchanged carry that argument's name.
// Every field is 4 bytes wide (flags are 0 or 1 in a uint32_t), so the record
// has no padding and any new field changes its size, which the guards in
// gpu/sim_state_key.cpp check against the lists of fields.

#include <cstdint>

namespace zarnet {

struct SimSettings {
    uint32_t hasSourceLayer = {};        // a source layer is chosen and present
    int32_t  sourceRectLeft = {};        // left of the source checkout's result rectangle
    int32_t  sourceRectTop = {};         // top of that rectangle
    int32_t  layerWidth = {};            // width of the effect's input rectangle, pixels
    int32_t  layerHeight = {};           // height of that rectangle
    uint32_t sourceXformValid = {};      // the next six fields hold the source layer's placement
    float    sourcePosX = {};            // source layer Position x, composition pixels
    float    sourcePosY = {};            // Position y
    float    sourceInvScaleX = {};       // 100 / Scale x (Scale in percent)
    float    sourceInvScaleY = {};       // 100 / Scale y
    float    sourceAnchorX = {};         // Anchor Point x, layer pixels
    float    sourceAnchorY = {};         // Anchor Point y
    float    srcX = {};                  // emitter point 1, x: layer pixels after pre-render, grid-normalised after smart render
    float    srcY = {};                  // emitter point 1, y
    float    forceDirX = {};             // emitter 1 velocity x, cells per step
    float    forceDirY = {};             // emitter 1 velocity y
    uint32_t enablePoint2 = {};          // the second emitter point is on
    float    srcX2 = {};                 // emitter point 2, x
    float    srcY2 = {};                 // emitter point 2, y
    float    rotation2Deg = {};          // emission direction of point 2, degrees
    float    forceDir2X = {};            // emitter 2 velocity x
    float    forceDir2Y = {};            // emitter 2 velocity y
    float    emitRadius = {};            // emission radius (slider / 100)
    float    force = {};
    float    intensity = {};             // dye amount
    float    rotationDeg = {};           // emission direction of point 1 and of the source layer, degrees
    float    spreadDeg = {};             // emission spread, degrees
    float    life = {};
    float    fade = {};
    float    cellLife = {};              // per-cell life for the age fade; > 0.001 turns age tracking on
    float    launchSpeed = {};
    float    simSpeed = {};
    float    gravity = {};
    float    windX = {};
    float    windY = {};
    float    buoyancy = {};
    float    vorticity = {};             // vorticity confinement strength, 0 to 50
    float    turb_strength = {};
    float    turb_size = {};
    float    turb_speed = {};
    float    wiggle = {};
    float    dissipation = {};           // base dye dissipation
    float    swirl = {};
    float    viscosity = {};
    float    tailLength = {};
    float    velocityDissipation = {};
    float    frontBombe = {};            // front bulge
    float    wakeWidth = {};
    float    brightness = {};            // shading strength
    float    bloomIntensity = {};        // bloom strength; > 0.001 turns the bloom passes on
    float    bloomThreshold = {};
    int32_t  colorMode = {};             // colour mode of point 1 and the source layer: 1 Original, 2 Color, 3 Dual Color, 4 Random Color, 5 Gradient
    float    tintR = {};                 // single colour, red 0 to 1
    float    tintG = {};                 // green
    float    tintB = {};                 // blue
    float    cAR = {};                   // dual colour A, red
    float    cAG = {};                   // dual colour A, green
    float    cAB = {};                   // dual colour A, blue
    float    cBR = {};                   // dual colour B, red
    float    cBG = {};                   // dual colour B, green
    float    cBB = {};                   // dual colour B, blue
    float    mixAngDeg = {};             // colour mix angle, degrees
    float    randomAngDeg = {};          // colour random angle, degrees
    int32_t  colorMode2 = {};            // colour mode of point 2, 1 to 5
    float    tintR2 = {};                // point 2 single colour, red
    float    tintG2 = {};                // green
    float    tintB2 = {};                // blue
    float    cAR2 = {};                  // point 2 dual colour A, red
    float    cAG2 = {};                  // green
    float    cAB2 = {};                  // blue
    float    cBR2 = {};                  // point 2 dual colour B, red
    float    cBG2 = {};                  // green
    float    cBB2 = {};                  // blue
    float    mixAngDeg2 = {};            // point 2 colour mix angle, degrees
    float    randomAngDeg2 = {};         // point 2 colour random angle, degrees
    float    saturation = {};            // saturation change (0 = none)
    float    exposure = {};              // exposure, stops before the factor 0.6
    int32_t  blendMode = {};             // 1 Add, 2 Screen, 3 Normal
    float    opacity = {};               // opacity, 0 to 1
    int32_t  quality = {};               // 1 Standard, 2 High, 3 Ultra, 4 Extreme
    uint32_t hasCollider = {};           // a collider layer is chosen and present
    float    bounce = {};
    float    friction = {};
    uint32_t colliderXformValid = {};    // the next six fields hold the collider layer's placement
    float    colliderPosX = {};          // collider layer Position x, composition pixels
    float    colliderPosY = {};          // Position y
    float    colliderInvScaleX = {};     // 100 / Scale x
    float    colliderInvScaleY = {};     // 100 / Scale y
    float    colliderAnchorX = {};       // Anchor Point x
    float    colliderAnchorY = {};       // Anchor Point y
    int32_t  colliderRectLeft = {};      // left of the collider checkout's result rectangle
    int32_t  colliderRectTop = {};       // top of that rectangle
    int32_t  ssaaCount = {};             // shading sub-samples per pixel: 4, 2 or 1
    int32_t  renderBicubic = {};         // 1 allows bicubic dye sampling
    float    gradientPeriod = {};        // period of the Gradient colour mode, seconds
    int32_t  animatedControls = {};      // 1 keyed controls shape the whole history, 2 each step takes its own time's value
};

}  // namespace zarnet
