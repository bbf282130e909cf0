#pragma once
// PF_Cmd_SMART_PRE_RENDER: declares the layers smart render needs, snapshots
// the parameters and emitter paths into a new plan, hands the plan to the
// host and mixes everything beyond the current parameter values into the
// frame's cache identity.

#include <cstdint>

#include "pipeline/render_plan.h"
#include "sdk/AE_EffectCB.h"

namespace zarnet {

// Checkout ids under which smart render asks for the auxiliary layers.
inline constexpr A_long SOURCE_CHECKOUT_ID = 2;
inline constexpr A_long COLLIDER_CHECKOUT_ID = 50;
// The auxiliary layers are requested whole.
inline constexpr A_long LAYER_REQUEST_EXTENT = 8192;

// The identity words of one frame, in the order they are mixed.
struct CacheIdentity {
    int32_t frameIndex;
    bool hasPath1Hash;
    uint32_t path1Hash;
    bool hasPath2Hash;  // only while the second source is enabled
    uint32_t path2Hash;
    bool hasTracksHash;  // only with Animated Controls 2 and a control that changes
    uint32_t tracksHash;
};
CacheIdentity cacheIdentity(const RenderPlan& plan);

PF_Err preRender(const PF_InData& in_data, PF_OutData& out_data, PF_PreRenderExtra& extra);

}  // namespace zarnet
