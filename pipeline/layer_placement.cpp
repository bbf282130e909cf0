/*
 * Finds where the layer chosen in an effect's layer parameter sits, as a Placement in the pixels
 * of the current render. queryLayerPlacement builds the AEGP suites for one query and turns any
 * exception into an invalid placement. readPlacement goes from the effect to its parameter stream,
 * from there to a layer id and the layer, then reads the layer's transform at the frame's
 * composition time. Those values are scaled by the downsample factors, except that a text layer's
 * placement is replaced outright.
 */
#include "pipeline/layer_placement.h"

#include <cmath>
#include <limits>

#include "pipeline/suite_access.h"

namespace zarnet {
namespace {

// Owned by the caller of readPlacement, so the suites outlive the guards there, which call through
// them to dispose host handles.
struct PlacementSuites {
    explicit PlacementSuites(const SPBasicSuite* basic)
        : pfInterface(basic, kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1),
          effect(basic, kAEGPEffectSuite, kAEGPEffectSuiteVersion4),
          stream(basic, kAEGPStreamSuite, kAEGPStreamSuiteVersion6),
          layer(basic, kAEGPLayerSuite, kAEGPLayerSuiteVersion8) {}
    HostSuite<AEGP_PFInterfaceSuite1> pfInterface;
    HostSuite<AEGP_EffectSuite4> effect;
    HostSuite<AEGP_StreamSuite6> stream;
    HostSuite<AEGP_LayerSuite8> layer;
};

// Only x and y are taken, so a 3D layer's depth is dropped. Passing false asks for the value with
// expressions applied.
AEGP_TwoDVal layerStream(PlacementSuites& suites, AEGP_LayerH layer, AEGP_LayerStream which, const A_Time& t) {
    AEGP_StreamVal2 value{};
    AEGP_StreamType type = AEGP_StreamType_NO_DATA;
    suites.stream->AEGP_GetLayerStreamValue(layer, which, AEGP_LTimeMode_CompTime, &t, false, &value, &type);
    return value.two_d;
}

Placement readPlacement(PlacementSuites& suites, const PF_InData& in_data, AEGP_PluginID pluginId,
                        const LayerQuery& query, Downsample downsample) {
    // Every suite first: a missing one must fail before there is an effect
    // handle to dispose (with the effect suite itself missing, it could not be).
    suites.effect.get();
    suites.stream.get();
    suites.layer.get();
    AEGP_EffectRefH effect = nullptr;
    suites.pfInterface->AEGP_GetNewEffectForEffect(pluginId, in_data.effect_ref, &effect);
    if (!effect) return {};
    HostObjectGuard disposeEffect([&] { suites.effect->AEGP_DisposeEffect(effect); });

    AEGP_StreamRefH stream = nullptr;
    suites.stream->AEGP_GetNewEffectStreamByIndex(pluginId, effect, query.position, &stream);
    if (!stream) {
        disposeEffect.release();
        return {};
    }
    HostObjectGuard disposeStream([&] { suites.stream->AEGP_DisposeStream(stream); });

    A_Time compTime{0, 1};
    // The effect's own time is converted once, and the parameter and the three layer streams are
    // all read at that instant in composition time.
    suites.pfInterface->AEGP_ConvertEffectToCompTime(in_data.effect_ref, in_data.current_time,
                                                     in_data.time_scale, &compTime);
    AEGP_StreamValue2 value{};
    suites.stream->AEGP_GetNewStreamValue(pluginId, stream, AEGP_LTimeMode_CompTime, &compTime, false, &value);
    HostObjectGuard disposeValue([&] { suites.stream->AEGP_DisposeStreamValue(&value); });

    Placement placement;
    const AEGP_LayerIDVal layerId = value.val.layer_id;
    // With stopOnNoLayer set, an id of 0 skips the lookup and the placement stays invalid.
    // Otherwise the id goes to the host, and a null layer ends the same way.
    if (!(query.stopOnNoLayer && layerId == 0)) {
        AEGP_LayerH effectLayer = nullptr;
        AEGP_CompH comp = nullptr;
        AEGP_LayerH layer = nullptr;
        suites.pfInterface->AEGP_GetEffectLayer(in_data.effect_ref, &effectLayer);
        // Each lookup needs the handle before it, so a null one skips all the rest.
        if (effectLayer) suites.layer->AEGP_GetLayerParentComp(effectLayer, &comp);
        if (comp) suites.layer->AEGP_GetLayerFromLayerID(comp, layerId, &layer);
        if (layer) {
            const AEGP_TwoDVal position = layerStream(suites, layer, AEGP_LayerStream_POSITION, compTime);
            const AEGP_TwoDVal scale = layerStream(suites, layer, AEGP_LayerStream_SCALE, compTime);
            const AEGP_TwoDVal anchor = layerStream(suites, layer, AEGP_LayerStream_ANCHORPOINT, compTime);
            Placement fullResolution{true,
                                     narrowToFloat(position.x),
                                     narrowToFloat(position.y),
                                     inverseScale(scale.x),
                                     inverseScale(scale.y),
                                     narrowToFloat(anchor.x),
                                     narrowToFloat(anchor.y)};
            placement = toRenderResolution(fullResolution, downsample);
            AEGP_ObjectType type = AEGP_ObjectType_NONE;
            suites.layer->AEGP_GetLayerObjectType(layer, &type);
            // The checkout corner is used as it comes, without the downsample factors, and the
            // layer's own scale and anchor are discarded.
            if (type == AEGP_ObjectType_TEXT) placement = textLayerPlacement(query.rectLeft, query.rectTop);
        }
    }
    // Reverse order of acquisition: the value came from the stream, and the stream from the
    // effect.
    disposeValue.release();
    disposeStream.release();
    disposeEffect.release();
    return placement;
}

}  // namespace

Downsample downsampleOf(const PF_InData& in_data) {
    const auto factor = [](const PF_RationalScale& r) {
        // A ratio of 1/2 gives 0.5. A zero denominator or a numerator of 0 or less counts as full
        // resolution.
        return r.den != 0 && r.num > 0 ? float(r.num) / float(r.den) : 1.0f;
    };
    return {factor(in_data.downsample_x), factor(in_data.downsample_y)};
}

Placement toRenderResolution(const Placement& p, Downsample d) {
    // The inverse scales are copied unchanged, since layer and output shrink together: at a factor
    // of 0.5 a position of 960 becomes 480, while a 50 percent scale keeps its inverse of 2.
    Placement scaled = p;
    scaled.posX = p.posX * d.x;
    scaled.posY = p.posY * d.y;
    scaled.anchorX = p.anchorX * d.x;
    scaled.anchorY = p.anchorY * d.y;
    return scaled;
}

Placement textLayerPlacement(int32_t rectLeft, int32_t rectTop) {
    return {true, float(rectLeft), float(rectTop), 1.0f, 1.0f, 0.0f, 0.0f};
}

// 50 gives 2 and -200 gives -0.5. Magnitudes up to about 2.9e-37, and NaN, give an infinity that
// takes the input's sign bit, so -0.0 yields minus infinity.
float inverseScale(double scalePercent) {
    constexpr float INF = std::numeric_limits<float>::infinity();
    // Compared before dividing: 100 / s must not overflow the float.
    if (std::isnan(scalePercent) || std::fabs(scalePercent) * double(std::numeric_limits<float>::max()) <= 100.0)
        return std::signbit(scalePercent) ? -INF : INF;
    return float(100.0 / scalePercent);
}

Placement queryLayerPlacement(const PF_InData& in_data, AEGP_PluginID pluginId, const LayerQuery& query) {
    // A missing suite leaves the placement invalid; the maps then use the plain mapping.
    try {
        PlacementSuites suites(in_data.pica_basicP);
        return readPlacement(suites, in_data, pluginId, query, downsampleOf(in_data));
    } catch (...) {
        return {};
    }
}

}  // namespace zarnet
