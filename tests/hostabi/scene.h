#pragma once
// The scene both drivers render: the stand-in (the reference frames) and the
// facts-only host. A small layer with a source layer and a collider, two
// instances in After Effects and one in Premiere Pro. Standard C++ only.

#include <string>
#include <vector>

namespace hostabi {

inline constexpr int WIDTH = 64;
inline constexpr int HEIGHT = 36;
inline constexpr int FRAMES_PER_SECOND = 30;
inline constexpr unsigned TIME_SCALE = 3000;
inline constexpr int TIME_STEP = TIME_SCALE / FRAMES_PER_SECOND;

// Parameter ids (what the effect declares in uu.id; projects store them).
inline constexpr int ID_SOURCE_LAYER = 2;
inline constexpr int ID_COLLIDER_LAYER = 50;
inline constexpr int ID_QUALITY = 77;
inline constexpr int QUALITY = 1;  // popup choice, the quickest

// A rectangle of one premultiplied ARGB colour on a transparent layer of
// the scene's size.
struct Patch {
    int left, top, right, bottom;
    float alpha, red, green, blue;
};
inline constexpr Patch SOURCE_PATCH{26, 20, 38, 27, 1.0f, 0.9f, 0.5f, 0.2f};
inline constexpr Patch COLLIDER_PATCH{16, 8, 48, 11, 1.0f, 1.0f, 1.0f, 1.0f};

struct Step {
    char instance;        // 'A', 'B' (After Effects) or 'P' (Premiere Pro)
    int frame;
    int bits;             // 8, 16 or 32
    bool noSequenceData;  // the render commands carry no sequence_data (the facts-only host)
    int den = 1;          // resolution factor 1/den
};

// In this order: A, then B (created second), then P in a Premiere Pro session.
inline std::vector<Step> steps() {
    return {{'A', 0, 8, false},     {'A', 1, 16, false},   {'A', 2, 32, false},  {'A', 3, 8, false},
            {'A', 1, 32, false},    {'A', 4, 16, false, 2}, {'B', 0, 16, false},  {'B', 1, 16, true},
            {'B', 2, 8, true},      {'P', 0, 8, false},     {'P', 1, 16, false},  {'P', 2, 32, false},
            {'P', 4, 8, false},     {'P', 3, 32, false, 2}};
}

inline std::string stepName(const Step& step, std::size_t index) {
    return std::string(1, step.instance) + "_" + std::to_string(index) + "_frame" + std::to_string(step.frame) + "_" +
           std::to_string(step.bits) + "bit_1of" + std::to_string(step.den);
}

}  // namespace hostabi
