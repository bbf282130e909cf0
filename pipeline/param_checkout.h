#pragma once
// Reading one parameter at a time: a zero-filled record is checked out,
// read and checked in again. Value conversions from the host's forms.

#include <cstdint>
#include <cstring>

#include "sdk/AE_Effect.h"

namespace zarnet {

// 16.16 fixed point (points in pixels, angles in degrees) to float.
inline float fixedToFloat(PF_Fixed value) { return float(value) * (1.0f / 65536.0f); }
inline float colourToFloat(A_u_char value) { return float(value) / 255.0f; }

// Checks out the parameter at position at the given time, hands the record to
// read and checks it in. A failed checkout is returned and nothing is checked in.
template <class Read>
PF_Err readParamAt(const PF_InData& in_data, int32_t position, A_long time, Read read) {
    if (!in_data.inter.checkout_param || !in_data.inter.checkin_param) return PF_Err_BAD_CALLBACK_PARAM;
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    if (const PF_Err err = in_data.inter.checkout_param(in_data.effect_ref, position, time, in_data.time_step,
                                                        in_data.time_scale, &def))
        return err;
    read(def);
    in_data.inter.checkin_param(in_data.effect_ref, &def);
    return PF_Err_NONE;
}

}  // namespace zarnet
