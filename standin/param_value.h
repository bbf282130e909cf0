#pragma once
// Parameter values and their animation. Numbers, points, angles and colours
// interpolate linearly between keyframes; popups, checkboxes and layer
// choices hold the previous key. Before the first key the first key's value
// applies, after the last key the last one's.

#include <map>

#include "AE_Effect.h"

namespace zarnet::standin {

// One value in the stand-in's own units:
// - sliders, float sliders, checkboxes (0/1), popups (1-based), layer ids: x
// - angles: x in degrees
// - points: x, y in full-resolution layer pixels
// - colours: x, y, z, w = red, green, blue, alpha bytes (0..255)
struct ParamValue {
    double x = 0, y = 0, z = 0, w = 0;

    static ParamValue number(double v) { return {v, 0, 0, 0}; }
    static ParamValue point(double px, double py) { return {px, py, 0, 0}; }
    static ParamValue color(int red, int green, int blue, int alpha = 255) {
        return {double(red), double(green), double(blue), double(alpha)};
    }
    static ParamValue layer(int layerId) { return number(layerId); }

    bool operator==(const ParamValue&) const = default;
};

enum class Interpolation { Linear, Hold };

// Linear for numbers, points, angles and colours; hold for everything else.
Interpolation interpolationFor(PF_ParamType type);

// One parameter's value over time (time in frames of the host's frame rate).
class Track {
public:
    Track() = default;
    explicit Track(ParamValue constant) : constant_(constant) {}

    void setConstant(ParamValue value);  // drops every keyframe
    void setKey(double frame, ParamValue value);
    bool animated() const { return !keys_.empty(); }

    ParamValue at(double frame, Interpolation interpolation) const;

private:
    ParamValue constant_;
    std::map<double, ParamValue> keys_;
};

}  // namespace zarnet::standin
