/*
 * Evaluates a parameter's value at a given frame. A track without keys answers with its constant;
 * once a key is set, only the keys count, and Track::at finds the two around the frame and holds
 * or blends them. The caller picks the interpolation from the parameter's type.
 */
#include "standin/param_value.h"

#include <iterator>

namespace zarnet::standin {

Interpolation interpolationFor(PF_ParamType type) {
    switch (type) {
        case PF_Param_SLIDER:
        case PF_Param_FIX_SLIDER:
        case PF_Param_FLOAT_SLIDER:
        case PF_Param_ANGLE:
        case PF_Param_POINT:
        case PF_Param_COLOR:
            return Interpolation::Linear;
        default:
            return Interpolation::Hold;
    }
}

void Track::setConstant(ParamValue value) {
    constant_ = value;
    keys_.clear();
}

void Track::setKey(double frame, ParamValue value) { keys_[frame] = value; }

ParamValue Track::at(double frame, Interpolation interpolation) const {
    if (keys_.empty()) return constant_;
    auto next = keys_.upper_bound(frame);  // first key after frame
    if (next == keys_.begin()) return next->second;
    auto prev = std::prev(next);
    // The end test comes first because next must not be dereferenced there.
    if (next == keys_.end() || interpolation == Interpolation::Hold || prev->first == frame) return prev->second;
    // Here prev->first < frame < next->first, so the divisor is positive: keys at 10 and 20 give t
    // = 0.5 at frame 15.
    const double t = (frame - prev->first) / (next->first - prev->first);
    const ParamValue& a = prev->second;
    const ParamValue& b = next->second;
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

}  // namespace zarnet::standin
