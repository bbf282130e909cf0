// Parameter values as the effect sees them: declared defaults, keyframed
// values at a time, and the checked-out records built from them.

#include <algorithm>
#include <cmath>

#include "standin/host_state.h"

namespace zarnet::standin::detail {

namespace {

// The value of a parameter that has no track, in ParamValue's units; types not listed give all
// zeros.
ParamValue defaultValue(const InstanceState& instance, const DeclaredParam& param) {
    const PF_ParamDefUnion& u = param.def.u;
    switch (param.type()) {
        case PF_Param_FLOAT_SLIDER: return ParamValue::number(u.fs_d.dephault);
        case PF_Param_SLIDER: return ParamValue::number(u.sd.dephault);
        case PF_Param_ANGLE: return ParamValue::number(fromFixed(u.ad.dephault));
        case PF_Param_CHECKBOX: return ParamValue::number(u.bd.dephault ? 1 : 0);
        case PF_Param_POPUP: return ParamValue::number(u.pd.dephault);
        case PF_Param_COLOR:
            return ParamValue::color(u.cd.dephault.red, u.cd.dephault.green, u.cd.dephault.blue, u.cd.dephault.alpha);
        case PF_Param_POINT: {
            // Point defaults are declared as percentages of the layer.
            const Layer& input = instance.layers.at(instance.inputLayerId);
            // Gives full-resolution pixels: 50 percent of a 1920-wide input is 960. paramRecord
            // applies the downsampling later.
            return ParamValue::point(fromFixed(u.td.x_dephault) / 100.0 * input.width,
                                     fromFixed(u.td.y_dephault) / 100.0 * input.height);
        }
        case PF_Param_LAYER:
            // A default other than the layer itself becomes id 0, which the code below treats as
            // no layer.
            return ParamValue::layer(u.ld.dephault == PF_LayerDefault_MYSELF ? instance.inputLayerId : 0);
        default: return {};
    }
}

// Clamping comes before the cast so that an out-of-range value cannot wrap: 300 gives 255, and
// 127.5 rounds to 128.
std::uint8_t colourByte(double value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0))); }

double factorOf(PF_RationalScale scale) { return static_cast<double>(scale.num) / static_cast<double>(scale.den); }

}  // namespace

// Position 0 is the input layer whatever its track says. Elsewhere the id comes from the
// parameter's value, and an id with no layer behind it becomes 0, so a nonzero result from a
// parameter can be looked up in layers.
int layerIdAt(const InstanceState& instance, int position, double frame) {
    if (position == 0) return instance.inputLayerId;
    const int id = static_cast<int>(std::lround(valueAt(instance, position, frame).x));
    return instance.layers.count(id) != 0 ? id : 0;
}

// A track, once present, replaces the declared default entirely, even when it holds only a
// constant.
ParamValue valueAt(const InstanceState& instance, int position, double frame) {
    const DeclaredParam& param = instance.host->params.at(position);
    auto track = instance.tracks.find(position);
    if (track == instance.tracks.end()) return defaultValue(instance, param);
    return track->second.at(frame, interpolationFor(param.type()));
}

PF_ParamDef paramRecord(const InstanceState& instance, int position, double frame, const RenderOptions& format,
                        std::unique_ptr<World>* world) {
    const DeclaredParam& param = instance.host->params.at(position);
    PF_ParamDef def = param.def;
    PF_ParamDefUnion& u = def.u;
    const ParamValue v = valueAt(instance, position, frame);
    switch (param.type()) {
        case PF_Param_FLOAT_SLIDER: u.fs_d.value = v.x; break;
        case PF_Param_SLIDER: u.sd.value = static_cast<PF_ParamValue>(std::lround(v.x)); break;
        case PF_Param_ANGLE: u.ad.value = angleToFixed(v.x); break;
        case PF_Param_CHECKBOX:
            u.bd.value = v.x != 0 ? 1 : 0;
            u.bd.u.nameptr = param.checkboxLabel.c_str();
            break;
        case PF_Param_POPUP:
            u.pd.value = static_cast<PF_ParamValue>(std::lround(v.x));
            u.pd.u.namesptr = param.choicesText.c_str();
            break;
        case PF_Param_COLOR: u.cd.value = PF_Pixel{colourByte(v.w), colourByte(v.x), colourByte(v.y), colourByte(v.z)}; break;
        case PF_Param_POINT:
            // The host scales point values to the downsampled layer.
            u.td.x_value = toFixed(v.x * factorOf(format.downsample));
            u.td.y_value = toFixed(v.y * factorOf(format.downsample));
            break;
        case PF_Param_LAYER: {
            u.ld = PF_LayerDef{};
            const int id = layerIdAt(instance, position, frame);
            if (id != 0 && world != nullptr) {
                *world = std::make_unique<World>(
                    layerWorld(instance.layers.at(id), format.depth, format.downsample, format.rowPaddingBytes));
                u.ld = (*world)->effectWorld();
            }
            break;
        }
        default: break;
    }
    return def;
}

ParamArray::ParamArray(const InstanceState& instance, double frame, const RenderOptions& format) {
    const std::size_t count = instance.host->params.size();
    records.resize(count);
    worlds.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        records[i] = paramRecord(instance, static_cast<int>(i), frame, format, &worlds[i]);
    }
    // Taken only once records has its final size, since growing the vector would move the elements
    // and leave these pointers dangling.
    for (PF_ParamDef& record : records) pointers.push_back(&record);
}

}  // namespace zarnet::standin::detail
