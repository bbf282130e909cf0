// Prints the size and offset of every host record and member the module and
// the stand-in exchange, one per line. Built for Linux (LP64) and Windows
// (LLP64) and compared: a type whose width differs between the data models
// (a `long`, say) shows up as a difference.

#include <cstddef>
#include <cstdio>

#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "AE_GeneralPlug.h"
#include "SPBasic.h"

// Sizes the host's public documentation states: 8-bit pixels are four bytes
// in alpha, red, green, blue order, 16-bit eight and float sixteen; A_long is
// 32 bits everywhere, fixed point is 16.16 in 32 bits, times are a value and
// a scale of 32 bits each.
static_assert(sizeof(PF_Pixel) == 4 && offsetof(PF_Pixel, alpha) == 0 && offsetof(PF_Pixel, blue) == 3);
// Eight bytes leave no padding around four 16-bit channels, and red at 2 puts exactly one channel,
// alpha, before it.
static_assert(sizeof(PF_Pixel16) == 8 && offsetof(PF_Pixel16, red) == 2);
// Green is the third channel, so it starts after two four-byte floats: 2 x 4 = 8.
static_assert(sizeof(PF_PixelFloat) == 16 && offsetof(PF_PixelFloat, green) == 8);
// A plain long has four bytes under LLP64 but eight under LP64, so an A_long declared as long
// would stop the Linux build here, before any table is compared.
static_assert(sizeof(A_long) == 4 && sizeof(A_u_long) == 4 && sizeof(A_short) == 2);
static_assert(sizeof(PF_Fixed) == 4 && sizeof(PF_Err) == 4);
static_assert(sizeof(A_Time) == 8 && sizeof(PF_RationalScale) == 8 && sizeof(PF_LRect) == 16);

namespace {

void record(const char* name, std::size_t size) { std::printf("%s size %zu\n", name, size); }
// The size is printed beside the offset because padding can hide a wider member. With a four-byte
// member at 16 followed by a pointer, the pointer sits at 24, and it stays there if the member
// grows to eight bytes; only the printed size changes.
void member(const char* record, const char* name, std::size_t offset, std::size_t size) {
    std::printf("%s.%s offset %zu size %zu\n", record, name, offset, size);
}

}  // namespace

// #T prints the type as it is written in the call, so a label cannot drift from the type measured.
// A function could not do this, as it cannot receive a type's spelling.
#define RECORD(T) record(#T, sizeof(T))
// Neither offsetof nor sizeof(T::m) needs an object, so no host record is built. Both refuse a
// bit-field, so m has to be an ordinary data member.
#define MEMBER(T, m) member(#T, #m, offsetof(T, m), sizeof(T::m))

int main() {
    RECORD(A_Time);
    RECORD(PF_LRect);
    RECORD(PF_Point);
    RECORD(PF_Pixel);
    RECORD(PF_Pixel16);
    RECORD(PF_PixelFloat);
    RECORD(PF_RationalScale);
    RECORD(PF_Handle);

    // A record's own line comes before its members. A change in a member that has no line can
    // still show, in the offsets after it or in the record's total size.
    RECORD(PF_LayerDef);
    MEMBER(PF_LayerDef, world_flags);
    MEMBER(PF_LayerDef, data);
    MEMBER(PF_LayerDef, rowbytes);
    MEMBER(PF_LayerDef, width);
    MEMBER(PF_LayerDef, height);
    MEMBER(PF_LayerDef, extent_hint);
    MEMBER(PF_LayerDef, platform_ref);
    MEMBER(PF_LayerDef, pix_aspect_ratio);
    MEMBER(PF_LayerDef, origin_x);
    MEMBER(PF_LayerDef, origin_y);
    MEMBER(PF_LayerDef, dephault);

    RECORD(PF_FloatSliderDef);
    MEMBER(PF_FloatSliderDef, value);
    MEMBER(PF_FloatSliderDef, valid_min);
    MEMBER(PF_FloatSliderDef, slider_max);
    MEMBER(PF_FloatSliderDef, dephault);
    MEMBER(PF_FloatSliderDef, precision);
    MEMBER(PF_FloatSliderDef, display_flags);
    MEMBER(PF_FloatSliderDef, curve_tolerance);
    RECORD(PF_AngleDef);
    MEMBER(PF_AngleDef, value);
    MEMBER(PF_AngleDef, dephault);
    RECORD(PF_CheckBoxDef);
    MEMBER(PF_CheckBoxDef, value);
    MEMBER(PF_CheckBoxDef, dephault);
    MEMBER(PF_CheckBoxDef, u);
    RECORD(PF_ColorDef);
    MEMBER(PF_ColorDef, value);
    MEMBER(PF_ColorDef, dephault);
    RECORD(PF_PointDef);
    MEMBER(PF_PointDef, x_value);
    MEMBER(PF_PointDef, y_value);
    MEMBER(PF_PointDef, restrict_bounds);
    MEMBER(PF_PointDef, x_dephault);
    MEMBER(PF_PointDef, y_dephault);
    RECORD(PF_PopupDef);
    MEMBER(PF_PopupDef, value);
    MEMBER(PF_PopupDef, num_choices);
    MEMBER(PF_PopupDef, dephault);
    MEMBER(PF_PopupDef, u);
    // A union is as large as its largest alternative, rounded up for alignment, so a change in a
    // smaller one would not show here. The separate lines for the parameter kinds above catch
    // that.
    RECORD(PF_ParamDefUnion);
    RECORD(PF_ParamDef);
    MEMBER(PF_ParamDef, uu);
    MEMBER(PF_ParamDef, ui_flags);
    MEMBER(PF_ParamDef, param_type);
    MEMBER(PF_ParamDef, name);
    MEMBER(PF_ParamDef, flags);
    MEMBER(PF_ParamDef, u);

    // The caller finds a callback by its offset in the table, so a shifted member would make it
    // call a different function. The size printed for a callback is that of the pointer and says
    // nothing about its parameters.
    RECORD(PF_InteractCallbacks);
    MEMBER(PF_InteractCallbacks, checkout_param);
    MEMBER(PF_InteractCallbacks, checkin_param);
    MEMBER(PF_InteractCallbacks, add_param);
    MEMBER(PF_InteractCallbacks, abort);
    MEMBER(PF_InteractCallbacks, progress);
    RECORD(PF_UtilCallbacks);
    MEMBER(PF_UtilCallbacks, host_new_handle);
    MEMBER(PF_UtilCallbacks, host_lock_handle);
    MEMBER(PF_UtilCallbacks, host_unlock_handle);
    MEMBER(PF_UtilCallbacks, host_dispose_handle);
    MEMBER(PF_UtilCallbacks, host_get_handle_size);

    RECORD(PF_InData);
    MEMBER(PF_InData, inter);
    MEMBER(PF_InData, utils);
    MEMBER(PF_InData, effect_ref);
    MEMBER(PF_InData, version);
    MEMBER(PF_InData, appl_id);
    MEMBER(PF_InData, num_params);
    MEMBER(PF_InData, current_time);
    MEMBER(PF_InData, time_step);
    MEMBER(PF_InData, total_time);
    MEMBER(PF_InData, time_scale);
    MEMBER(PF_InData, width);
    MEMBER(PF_InData, height);
    MEMBER(PF_InData, extent_hint);
    MEMBER(PF_InData, downsample_x);
    MEMBER(PF_InData, downsample_y);
    MEMBER(PF_InData, pixel_aspect_ratio);
    MEMBER(PF_InData, global_data);
    MEMBER(PF_InData, sequence_data);
    MEMBER(PF_InData, frame_data);
    MEMBER(PF_InData, pica_basicP);
    MEMBER(PF_InData, shutter_phase);

    RECORD(PF_OutData);
    MEMBER(PF_OutData, my_version);
    // This member is a character array inside the record, as return_msg is, so the size printed is
    // the whole array's and not a pointer's.
    MEMBER(PF_OutData, name);
    MEMBER(PF_OutData, global_data);
    MEMBER(PF_OutData, num_params);
    MEMBER(PF_OutData, sequence_data);
    MEMBER(PF_OutData, frame_data);
    MEMBER(PF_OutData, width);
    MEMBER(PF_OutData, height);
    MEMBER(PF_OutData, origin);
    MEMBER(PF_OutData, out_flags);
    MEMBER(PF_OutData, return_msg);
    MEMBER(PF_OutData, out_flags2);

    RECORD(PF_UserChangedParamExtra);
    MEMBER(PF_UserChangedParamExtra, param_index);
    RECORD(PF_RenderRequest);
    MEMBER(PF_RenderRequest, rect);
    MEMBER(PF_RenderRequest, field);
    MEMBER(PF_RenderRequest, channel_mask);
    MEMBER(PF_RenderRequest, preserve_rgb_of_zero_alpha);
    RECORD(PF_CheckoutResult);
    MEMBER(PF_CheckoutResult, result_rect);
    MEMBER(PF_CheckoutResult, max_result_rect);
    MEMBER(PF_CheckoutResult, par);
    MEMBER(PF_CheckoutResult, solid);
    MEMBER(PF_CheckoutResult, ref_width);
    MEMBER(PF_CheckoutResult, ref_height);
    RECORD(PF_PreRenderInput);
    MEMBER(PF_PreRenderInput, output_request);
    MEMBER(PF_PreRenderInput, bitdepth);
    MEMBER(PF_PreRenderInput, device_index);
    RECORD(PF_PreRenderOutput);
    MEMBER(PF_PreRenderOutput, result_rect);
    MEMBER(PF_PreRenderOutput, max_result_rect);
    MEMBER(PF_PreRenderOutput, solid);
    MEMBER(PF_PreRenderOutput, flags);
    // The module leaves its own data here during pre-render and gets the same pointer back through
    // PF_SmartRenderInput, so the member is measured in both records.
    MEMBER(PF_PreRenderOutput, pre_render_data);
    MEMBER(PF_PreRenderOutput, delete_pre_render_data_func);
    RECORD(PF_PreRenderCallbacks);
    MEMBER(PF_PreRenderCallbacks, checkout_layer);
    MEMBER(PF_PreRenderCallbacks, GuidMixInPtr);
    // This record holds pointers to the input, output and callback records, so its size stays the
    // same when one of those changes. They need their own lines above.
    RECORD(PF_PreRenderExtra);
    MEMBER(PF_PreRenderExtra, input);
    MEMBER(PF_PreRenderExtra, output);
    MEMBER(PF_PreRenderExtra, cb);
    RECORD(PF_SmartRenderInput);
    MEMBER(PF_SmartRenderInput, output_request);
    MEMBER(PF_SmartRenderInput, bitdepth);
    MEMBER(PF_SmartRenderInput, pre_render_data);
    RECORD(PF_SmartRenderCallbacks);
    MEMBER(PF_SmartRenderCallbacks, checkout_layer_pixels);
    MEMBER(PF_SmartRenderCallbacks, checkin_layer_pixels);
    MEMBER(PF_SmartRenderCallbacks, checkout_output);
    RECORD(PF_SmartRenderExtra);
    MEMBER(PF_SmartRenderExtra, input);
    MEMBER(PF_SmartRenderExtra, cb);

    RECORD(SPBasicSuite);
    MEMBER(SPBasicSuite, AcquireSuite);
    MEMBER(SPBasicSuite, ReleaseSuite);
    RECORD(AEGP_TwoDVal);
    RECORD(AEGP_ThreeDVal);
    RECORD(AEGP_ColorVal);
    RECORD(AEGP_StreamVal2);
    RECORD(AEGP_StreamValue2);
    MEMBER(AEGP_StreamValue2, streamH);
    MEMBER(AEGP_StreamValue2, val);
    // The suites are tables of function pointers, and the total size stands for the number of
    // entries: at eight bytes a pointer, one more function adds 8. It does not show their order.
    RECORD(AEGP_UtilitySuite6);
    RECORD(AEGP_PFInterfaceSuite1);
    RECORD(AEGP_EffectSuite4);
    RECORD(AEGP_StreamSuite2);
    RECORD(AEGP_StreamSuite5);
    RECORD(AEGP_DynamicStreamSuite2);
    RECORD(AEGP_LayerSuite8);
    return 0;
}
