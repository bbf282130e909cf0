/*
 * Fixes the binary contract between an effect and its host: a command number says what is wanted,
 * PF_InData carries the request and the host's callbacks, PF_OutData carries the answer, and
 * PF_ParamDef describes a control or an input layer. Pixels travel in PF_LayerDef worlds. Both
 * sides read these records by offset, so the order, width and padding of members matter more than
 * their names, and slots the effect does not use must keep their place. Effect data lives in
 * handles that the host passes back from one command to the next.
 */
#pragma once
// Effect API of the host: commands, flags, errors, parameter records, worlds,
// the callback tables and the in/out data records, laid out as the host lays
// them out. Only the records the effect or its stand-in host touch.

#include "A.h"
#include "SPBasic.h"

#ifdef __cplusplus
extern "C" {
#endif

// These aliases rest on the fixed-width A_ types, so a PF_Err stays 32 bits even where the
// platform's long has 64.
typedef A_long PF_Err;
// Fixed point with 16 fractional bits: 65536 is 1.0 and 98304 is 1.5. Divide by 65536.0 to read
// one, as integer division drops the fraction.
typedef A_long PF_Fixed;
typedef A_u_long PF_UFixed;
typedef A_long PF_ParamValue;
typedef A_long PF_ParamIndex;
typedef A_long PF_ParamFlags;
typedef A_long PF_ParamUIFlags;
typedef A_long PF_ChangeFlags;
typedef A_char PF_Boolean;
typedef A_FpLong PF_FpLong;
typedef A_FpShort PF_FpShort;
typedef A_long PF_ParamType;
// A pointer to a pointer, to be locked through the utility callbacks before its memory is used.
typedef void** PF_Handle;
typedef const void* PF_ConstPtr;
typedef const PF_ConstPtr* PF_ConstHandle;
// Opaque here: the effect just hands it back as the first argument of the interaction callbacks.
typedef struct PF_ProgressInfo* PF_ProgPtr;
typedef A_long PF_Cmd;
typedef A_long PF_OutFlags;
typedef A_long PF_OutFlags2;
typedef A_long PF_InFlags;
typedef A_long PF_Field;
typedef A_long PF_Quality;
typedef A_long PF_ChannelMask;
typedef A_long PF_WorldFlags;
// Record members use these 16-bit aliases rather than an enum type, whose size would be the
// compiler's choice and could shift the members after it.
typedef A_short PF_Precision;
typedef A_short PF_ValueDisplayFlags;
typedef A_u_long PF_FSliderFlags;
typedef PF_Handle PF_ArbitraryH;
typedef A_u_long PF_PathID;
typedef A_short PF_SoundChannels;
typedef A_short PF_SoundFormat;
typedef A_short PF_SoundSampleSize;

// The effect API version the module is built for.
#define PF_PLUG_IN_VERSION 13
// Does not fit the minor field of PF_VERSION, which keeps four bits: 29 would come out as 13.
#define PF_PLUG_IN_SUBVERS 29

// A version word: major (low three bits here, the next four at the top),
// minor, bug-fix level, stage and build.
#define PF_Vers_BUILD_BITS 0x1ff
// From the lowest bit: build 0 to 8, stage 9 and 10, bug-fix 11 to 14, minor 15 to 18, low major
// 19 to 21, high major 26 to 29. Bits 22 to 25 stay zero.
#define PF_Vers_BUILD_SHIFT 0
#define PF_Vers_STAGE_BITS 0x3
#define PF_Vers_STAGE_SHIFT 9
#define PF_Vers_BUGFIX_BITS 0xf
#define PF_Vers_BUGFIX_SHIFT 11
#define PF_Vers_SUBVERS_BITS 0xf
#define PF_Vers_SUBVERS_SHIFT 15
#define PF_Vers_VERS_BITS 0x7
#define PF_Vers_VERS_SHIFT 19
#define PF_Vers_VERS_HIGH_BITS 0xf
#define PF_Vers_VERS_HIGH_SHIFT 26
#define PF_Vers_VERS_LOW_SHIFT 3
// Version 1.2.3, release, build 4 gives 524288 + 65536 + 6144 + 1536 + 4 = 597508. A major of 9
// splits into 1 at bit 26 and 1 at bit 19. Values too large are masked without complaint, so minor
// 16 becomes 0. VERS is evaluated twice and must have no side effects.
#define PF_VERSION(VERS, SUBVERS, BUGVERS, STAGE, BUILD)                                  \
    (((((VERS) >> PF_Vers_VERS_LOW_SHIFT) & PF_Vers_VERS_HIGH_BITS) << PF_Vers_VERS_HIGH_SHIFT) | \
     (((VERS) & PF_Vers_VERS_BITS) << PF_Vers_VERS_SHIFT) |                               \
     (((SUBVERS) & PF_Vers_SUBVERS_BITS) << PF_Vers_SUBVERS_SHIFT) |                      \
     (((BUGVERS) & PF_Vers_BUGFIX_BITS) << PF_Vers_BUGFIX_SHIFT) |                        \
     (((STAGE) & PF_Vers_STAGE_BITS) << PF_Vers_STAGE_SHIFT) | ((BUILD) & PF_Vers_BUILD_BITS))

enum { PF_Stage_DEVELOP, PF_Stage_ALPHA, PF_Stage_BETA, PF_Stage_RELEASE };

// The lengths leave out the terminating zero: 31 characters fill a 32-byte name.
#define PF_MAX_EFFECT_NAME_LEN 31
#define PF_MAX_EFFECT_PARAM_NAME_LEN 31
#define PF_MAX_EFFECT_MSG_LEN 255

// Four-character host ids found in PF_InData::appl_id (the host names no
// constant for them).
#define PF_APPL_ID_AE 0x46585443       /* 'FXTC' */
// The hex form does not depend on how a compiler packs a multi-character constant, which the
// language leaves open.
#define PF_APPL_ID_PREMIERE 0x50724D72 /* 'PrMr' */

// PF_Err_OUT_OF_MEMORY has the same value as A_Err_ALLOC. PF_Interrupt_CANCEL travels as an error
// code but reports the user's wish to stop, so pass it on rather than treat it as a failure.
enum {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
    PF_Err_INVALID_INDEX = 513,
    PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
    PF_Err_INVALID_CALLBACK = 515,
    PF_Err_BAD_CALLBACK_PARAM = 516,
    PF_Interrupt_CANCEL = 517,
    PF_Err_CANNOT_PARSE_KEYFRAME_TEXT = 518
};

// The host sends these numbers, so they cannot be renumbered. Setup and setdown commands form
// pairs at global, sequence and frame level; what a setup allocates is released in its setdown.
// SMART_PRE_RENDER comes before SMART_RENDER and settles which input is needed.
enum {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_UNUSED_0 = 2,
    PF_Cmd_GLOBAL_SETDOWN = 3,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_SEQUENCE_SETUP = 5,
    PF_Cmd_SEQUENCE_RESETUP = 6,
    PF_Cmd_SEQUENCE_FLATTEN = 7,
    PF_Cmd_SEQUENCE_SETDOWN = 8,
    PF_Cmd_DO_DIALOG = 9,
    PF_Cmd_FRAME_SETUP = 10,
    PF_Cmd_RENDER = 11,
    PF_Cmd_FRAME_SETDOWN = 12,
    PF_Cmd_USER_CHANGED_PARAM = 13,
    PF_Cmd_UPDATE_PARAMS_UI = 14,
    PF_Cmd_EVENT = 15,
    PF_Cmd_GET_EXTERNAL_DEPENDENCIES = 16,
    PF_Cmd_COMPLETELY_GENERAL = 17,
    PF_Cmd_QUERY_DYNAMIC_FLAGS = 18,
    PF_Cmd_AUDIO_RENDER = 19,
    PF_Cmd_AUDIO_SETUP = 20,
    PF_Cmd_AUDIO_SETDOWN = 21,
    PF_Cmd_ARBITRARY_CALLBACK = 22,
    PF_Cmd_SMART_PRE_RENDER = 23,
    PF_Cmd_SMART_RENDER = 24
};

// Bits for PF_OutData::out_flags, joined with |: PIX_INDEPENDENT and DEEP_COLOR_AWARE together
// give 0x2000400. Bits 3, 14 and 16 have no name here. After Effects expects the effect's PiPL
// resource to state the same value.
enum {
    PF_OutFlag_NONE = 0,
    PF_OutFlag_KEEP_RESOURCE_OPEN = 1L << 0,
    PF_OutFlag_WIDE_TIME_INPUT = 1L << 1,
    PF_OutFlag_NON_PARAM_VARY = 1L << 2,
    PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING = 1L << 4,
    PF_OutFlag_I_DO_DIALOG = 1L << 5,
    PF_OutFlag_USE_OUTPUT_EXTENT = 1L << 6,
    PF_OutFlag_SEND_DO_DIALOG = 1L << 7,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 1L << 8,
    PF_OutFlag_I_EXPAND_BUFFER = 1L << 9,
    PF_OutFlag_PIX_INDEPENDENT = 1L << 10,
    PF_OutFlag_I_WRITE_INPUT_BUFFER = 1L << 11,
    PF_OutFlag_I_SHRINK_BUFFER = 1L << 12,
    PF_OutFlag_WORKS_IN_PLACE = 1L << 13,
    PF_OutFlag_CUSTOM_UI = 1L << 15,
    PF_OutFlag_REFRESH_UI = 1L << 17,
    PF_OutFlag_NOP_RENDER = 1L << 18,
    PF_OutFlag_I_USE_SHUTTER_ANGLE = 1L << 19,
    PF_OutFlag_I_USE_AUDIO = 1L << 20,
    PF_OutFlag_I_AM_OBSOLETE = 1L << 21,
    PF_OutFlag_FORCE_RERENDER = 1L << 22,
    PF_OutFlag_PiPL_OVERRIDES_OUTDATA_OUTFLAGS = 1L << 23,
    PF_OutFlag_I_HAVE_EXTERNAL_DEPENDENCIES = 1L << 24,
    PF_OutFlag_DEEP_COLOR_AWARE = 1L << 25,
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 1L << 26
};

// These belong in out_flags2 alone, as the same bits mean other things in out_flags: bit 10 is
// SUPPORTS_SMART_RENDER here and PIX_INDEPENDENT there.
enum {
    PF_OutFlag2_NONE = 0,
    PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS = 1L << 0,
    PF_OutFlag2_I_USE_3D_CAMERA = 1L << 1,
    PF_OutFlag2_I_USE_3D_LIGHTS = 1L << 2,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 1L << 3,
    PF_OutFlag2_I_AM_THREADSAFE = 1L << 4,
    PF_OutFlag2_CAN_COMBINE_WITH_DESTINATION = 1L << 5,
    PF_OutFlag2_DOESNT_NEED_EMPTY_PIXELS = 1L << 6,
    PF_OutFlag2_REVEALS_ZERO_ALPHA = 1L << 7,
    PF_OutFlag2_PRESERVES_FULLY_OPAQUE_PIXELS = 1L << 8,
    PF_OutFlag2_SUPPORTS_SMART_RENDER = 1L << 10,
    // After Effects hands over float pixels through smart rendering, so this goes together with
    // SUPPORTS_SMART_RENDER.
    PF_OutFlag2_FLOAT_COLOR_AWARE = 1L << 12,
    PF_OutFlag2_I_USE_COLORSPACE_ENUMERATION = 1L << 13,
    PF_OutFlag2_I_AM_DEPRECATED = 1L << 14,
    PF_OutFlag2_PPRO_DO_NOT_CLONE_SEQUENCE_DATA_FOR_RENDER = 1L << 15,
    PF_OutFlag2_AUTOMATIC_WIDE_TIME_INPUT = 1L << 17,
    PF_OutFlag2_I_USE_TIMECODE = 1L << 18,
    PF_OutFlag2_DEPENDS_ON_UNREFERENCED_MASKS = 1L << 19,
    PF_OutFlag2_OUTPUT_IS_WATERMARKED = 1L << 20,
    PF_OutFlag2_I_MIX_GUID_DEPENDENCIES = 1L << 21,
    // Lets the host render several frames at once on different threads, so shared data in the
    // effect needs its own locking.
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 1L << 27
};

// Counted on from LAYER = 0, which makes FLOAT_SLIDER 10 and POINT_3D 18; an entry put in the
// middle would shift those after it. The value tells which member of PF_ParamDefUnion is in use.
enum {
    PF_Param_RESERVED = -1,
    PF_Param_LAYER = 0,
    PF_Param_SLIDER,
    PF_Param_FIX_SLIDER,
    PF_Param_ANGLE,
    PF_Param_CHECKBOX,
    PF_Param_COLOR,
    PF_Param_POINT,
    PF_Param_POPUP,
    PF_Param_CUSTOM,
    PF_Param_NO_DATA,
    PF_Param_FLOAT_SLIDER,
    PF_Param_ARBITRARY_DATA,
    PF_Param_PATH,
    PF_Param_GROUP_START,
    PF_Param_GROUP_END,
    PF_Param_BUTTON,
    PF_Param_RESERVED2,
    PF_Param_RESERVED3,
    PF_Param_POINT_3D
};

// START_COLLAPSED is a second name for COLLAPSE_TWIRLY, so testing one tests the other.
enum {
    PF_ParamFlag_RESERVED1 = 1L << 0,
    PF_ParamFlag_CANNOT_TIME_VARY = 1L << 1,
    PF_ParamFlag_CANNOT_INTERP = 1L << 2,
    PF_ParamFlag_COLLAPSE_TWIRLY = 1L << 5,
    PF_ParamFlag_SUPERVISE = 1L << 6,
    PF_ParamFlag_START_COLLAPSED = PF_ParamFlag_COLLAPSE_TWIRLY,
    PF_ParamFlag_USE_VALUE_FOR_OLD_PROJECTS = 1L << 7,
    PF_ParamFlag_EXCLUDE_FROM_HAVE_INPUTS_CHANGED = 1L << 8,
    PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN = 1L << 9
};

// The value equals the number of decimals shown: HUNDREDTHS is 2.
enum {
    PF_Precision_INTEGER,
    PF_Precision_TENTHS,
    PF_Precision_HUNDREDTHS,
    PF_Precision_THOUSANDTHS,
    PF_Precision_TEN_THOUSANDTHS
};

enum { PF_ValueDisplayFlag_NONE = 0, PF_ValueDisplayFlag_PERCENT = 1 << 0, PF_ValueDisplayFlag_PIXEL = 1 << 1 };

enum { PF_LayerDefault_MYSELF = -1, PF_LayerDefault_NONE = 0 };


// Right and bottom lie one past the last pixel: left 10 and right 110 span 100 columns.
typedef struct {
    A_long left, top, right, bottom;
} PF_LRect;
typedef PF_LRect PF_Rect;
typedef PF_Rect PF_UnionableRect;

// h and x (v and y) name the same coordinate.
typedef struct {
    // An anonymous union gives both names one A_long, so PF_Point stays 8 bytes.
    union {
        A_long h;
        A_long x;
    };
    union {
        A_long v;
        A_long y;
    };
} PF_Point;

// Alpha comes first in memory, so a buffer in RGBA order cannot be copied over as it is.
typedef struct {
    A_u_char alpha, red, green, blue;
} PF_Pixel;
typedef PF_Pixel PF_Pixel8;
typedef PF_Pixel PF_UnionablePixel;

// In After Effects full intensity is 32768, not 65535, so half is 16384.
typedef struct {
    A_u_short alpha, red, green, blue;
} PF_Pixel16;

// Nominal white is 1.0, but values above it and below zero can occur; clamp before converting to
// integers.
typedef struct {
    PF_FpShort alpha, red, green, blue;
} PF_PixelFloat, PF_Pixel32;

typedef PF_Pixel* PF_PixelPtr;

// A ratio num / den: half resolution is 1 / 2.
typedef struct {
    A_long num;
    A_u_long den;
} PF_RationalScale;

typedef struct {
    A_short major;
    A_short minor;
} PF_SpecVersion;

typedef struct {
    PF_FpLong rateF;
    PF_SoundChannels num_channels;
    PF_SoundFormat format;
    PF_SoundSampleSize sample_size;
} PF_SoundFormatInfo;

// The samples are untyped; fi says how to read them.
typedef struct {
    PF_SoundFormatInfo fi;
    A_long num_samples;
    void* dataP;
} PF_SoundWorld;

// A layer's pixels ("world"): rows of rowbytes bytes, pixels alpha, red, green, blue.
typedef struct PF_LayerDef {
    void* reserved0;
    void* reserved1;
    PF_WorldFlags world_flags;
    // Typed for 8-bit pixels whatever the world's real depth; deeper worlds need a cast to
    // PF_Pixel16 or PF_PixelFloat.
    PF_PixelPtr data;
    // The step between rows in bytes, which can exceed width times pixel size: 100 8-bit pixels
    // take 400 bytes, yet the next row may start later. Advance a byte pointer by it, not a pixel
    // pointer.
    A_long rowbytes;
    A_long width;
    A_long height;
    PF_UnionableRect extent_hint;
    void* platform_ref;
    A_long reserved_long1;
    void* reserved_long4;
    PF_RationalScale pix_aspect_ratio;
    void* reserved_long2;
    A_long origin_x;
    A_long origin_y;
    A_long reserved_long3;
    A_long dephault;
} PF_LayerDef;
typedef PF_LayerDef PF_EffectWorld;

// The valid range limits the value itself, while the slider range sets the ends of the drag
// control and can be narrower.
typedef struct {
    PF_ParamValue value;
    A_char value_str[32];
    A_char value_desc[32];
    PF_ParamValue valid_min, valid_max;
    PF_ParamValue slider_min, slider_max;
    PF_ParamValue dephault;
} PF_SliderDef;

// Value, limits and default are 16.16 fixed point: a limit of 100 is stored as 6553600.
typedef struct {
    PF_Fixed value;
    A_char value_str[32];
    A_char value_desc[32];
    PF_Fixed valid_min, valid_max;
    PF_Fixed slider_min, slider_max;
    PF_Fixed dephault;
    PF_Precision precision;
    PF_ValueDisplayFlags display_flags;
} PF_FixedSliderDef;

// The value is a double but limits and default are floats: a default of 0.1 widens to about
// 0.1000000015, so do not compare it exactly with the double 0.1.
typedef struct {
    PF_FpLong value;
    PF_FpLong phase;
    A_char value_desc[32];
    PF_FpShort valid_min, valid_max;
    PF_FpShort slider_min, slider_max;
    PF_FpShort dephault;
    PF_Precision precision;
    PF_ValueDisplayFlags display_flags;
    PF_FSliderFlags fs_flags;
    PF_FpShort curve_tolerance;
    PF_Boolean useExponent;
    PF_FpShort exponent;
} PF_FloatSliderDef;

// Degrees in 16.16 fixed point: 90 degrees is 5898240.
typedef struct {
    PF_Fixed value;
    PF_Fixed dephault;
    PF_Fixed valid_min, valid_max;
} PF_AngleDef;

// The value takes four bytes and the default one; the two reserved members fill offsets 5 to 7 so
// that the union starts at 8.
typedef struct {
    PF_ParamValue value;
    PF_Boolean dephault;
    A_char reserved;
    A_short reserved1;
    union {
        const A_char* nameptr;
    } u;
} PF_CheckBoxDef;

typedef struct {
    PF_UnionablePixel value;
    PF_UnionablePixel dephault;
} PF_ColorDef;

// The three reserved bytes and the flag together fill one 4-byte slot, which puts x_dephault at
// offset 12.
typedef struct {
    PF_Fixed x_value;
    PF_Fixed y_value;
    A_char reserved[3];
    PF_Boolean restrict_bounds;
    PF_Fixed x_dephault;
    PF_Fixed y_dephault;
} PF_PointDef;

// The choices stand in one string separated by |, and value counts from 1: with "Low|Medium|High",
// num_choices is 3 and value 2 means Medium.
typedef struct {
    PF_ParamValue value;
    A_short num_choices;
    A_short dephault;
    union {
        const A_char* namesptr;
    } u;
} PF_PopupDef;

// The data sits in handles whose layout the effect alone knows, so the host asks for copying,
// comparing and the like through PF_Cmd_ARBITRARY_CALLBACK.
typedef struct {
    A_short id;
    A_short pad;
    PF_ArbitraryH dephault;
    PF_ArbitraryH value;
    void* refconPV;
} PF_ArbitraryDef;

// Carries the path's id, not its shape.
typedef struct {
    PF_PathID path_id;
    A_long reserved0;
    A_long dephault;
} PF_PathDef;

typedef struct {
    PF_ParamValue value;
    union {
        const A_char* namesptr;
    } u;
} PF_ButtonDef;

// Plain doubles, unlike the fixed-point coordinates of PF_PointDef, so the two need different
// conversions.
typedef struct {
    PF_FpLong x_value, y_value, z_value;
    PF_FpLong x_dephault, y_dephault, z_dephault;
    char reserved[16];
} PF_Point3DDef;

// Its size is that of the largest member, so a member that outgrows the rest would move the end of
// PF_ParamDef. Check param_type before reading one.
typedef union {
    PF_LayerDef ld;
    PF_SliderDef sd;
    PF_FixedSliderDef fd;
    PF_AngleDef ad;
    PF_CheckBoxDef bd;
    PF_ColorDef cd;
    PF_PointDef td;
    PF_PopupDef pd;
    PF_FloatSliderDef fs_d;
    PF_ArbitraryDef arb_d;
    PF_PathDef path_d;
    PF_ButtonDef button_d;
    PF_Point3DDef point3d_d;
} PF_ParamDefUnion;

// The leading union serves two moments: the id when a parameter is added, the change flags when
// its value is reported or altered. Saved projects find parameters by id, so keep ids stable
// between releases.
typedef struct PF_ParamDef {
    union {
        A_long id;
        PF_ChangeFlags change_flags;
    } uu;
    PF_ParamUIFlags ui_flags;
    A_short ui_width;
    A_short ui_height;
    PF_ParamType param_type;
    // The control's display name.
    A_char name_do_not_use_directly[32];
    PF_ParamFlags flags;
    A_long unused;
    PF_ParamDefUnion u;
} PF_ParamDef, *PF_ParamDefPtr, **PF_ParamDefH;

// An array of pointers to definitions; index 0 is the layer the effect is applied to, so the
// effect's own controls start at 1.
typedef PF_ParamDef** PF_ParamList;

// Fetches a parameter at another time, given as what_time / time_scale seconds: 48 at scale 24 is
// second 2.
typedef PF_Err (*PF_CheckoutParamFunc)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time,
                                       A_long time_step, A_u_long time_scale, PF_ParamDef* param);
// Gives back what a checkout filled in; pair the two on error paths as well.
typedef PF_Err (*PF_CheckinParamFunc)(PF_ProgPtr effect_ref, PF_ParamDef* param);
typedef PF_Err (*PF_AddParamFunc)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
// PF_Interrupt_CANCEL once the user has cancelled the render, PF_Err_NONE otherwise.
typedef PF_Err (*PF_AbortFunc)(PF_ProgPtr effect_ref);
// Shows current of total done; answers like the abort callback.
typedef PF_Err (*PF_ProgressFunc)(PF_ProgPtr effect_ref, A_long current, A_long total);

// Embedded by value in PF_InData, so a slot added or dropped here would shift every later member
// there.
typedef struct {
    PF_CheckoutParamFunc checkout_param;
    PF_CheckinParamFunc checkin_param;
    PF_AddParamFunc add_param;
    PF_AbortFunc abort;
    PF_ProgressFunc progress;
    A_UncalledProc register_ui;
    A_UncalledProc checkout_layer_audio;
    A_UncalledProc checkin_layer_audio;
    A_UncalledProc get_audio_data;
    void* reserved_str[3];
    void* reserved[10];
} PF_InteractCallbacks;

// The host's maths and string helpers, held inline in the utility table.
typedef struct {
    // The typedef is already a pointer type, so each name in the list is a full slot; the 19 slots
    // follow the host's order.
    A_UncalledProc atan, atan2, ceil, cos, exp, fabs, floor, fmod, hypot, log, log10, pow, sin, sqrt, tan;
    A_UncalledProc sprintf, strcpy, asin, acos;
    A_long unused_longA[1];
} PF_ANSICallbacksBlock;

// The host's colour-space helpers, held inline in the utility table.
typedef struct {
    A_UncalledProc RGBtoHLS, HLStoRGB, RGBtoYIQ, YIQtoRGB, Luminance, Hue, Lightness, Saturation;
} PF_ColorCallbacks;

// Of the host's utility table the effect calls only the handle calls.
typedef struct _PF_UtilCallbacks {
    // A_UncalledProc slots keep the later ones at their offsets. To call one, first give it its
    // real signature, as the placeholder takes no arguments.
    A_UncalledProc begin_sampling;
    A_UncalledProc subpixel_sample;
    A_UncalledProc area_sample;
    void* get_batch_func_is_deprecated;
    A_UncalledProc end_sampling;
    A_UncalledProc composite_rect;
    A_UncalledProc blend;
    A_UncalledProc convolve;
    A_UncalledProc copy;
    A_UncalledProc fill;
    A_UncalledProc gaussian_kernel;
    A_UncalledProc iterate;
    A_UncalledProc premultiply;
    A_UncalledProc premultiply_color;
    A_UncalledProc new_world;
    A_UncalledProc dispose_world;
    A_UncalledProc iterate_origin;
    A_UncalledProc iterate_lut;
    A_UncalledProc transfer_rect;
    A_UncalledProc transform_world;
    // The life of a handle: create it with a size in bytes, lock it to get an address, unlock it
    // when done, dispose of it once.
    PF_Handle (*host_new_handle)(A_u_longlong size);
    void* (*host_lock_handle)(PF_Handle pf_handle);
    void (*host_unlock_handle)(PF_Handle pf_handle);
    void (*host_dispose_handle)(PF_Handle pf_handle);
    A_UncalledProc get_callback_addr;
    A_UncalledProc app;
    PF_ANSICallbacksBlock ansi;
    PF_ColorCallbacks colorCB;
    A_UncalledProc get_platform_data;
    // Belongs with the four handle calls above but stands apart, since its place in the table is
    // fixed.
    A_u_longlong (*host_get_handle_size)(PF_Handle pf_handle);
    A_UncalledProc iterate_origin_non_clip_src;
    A_UncalledProc iterate_generic;
    A_UncalledProc host_resize_handle;
    A_UncalledProc subpixel_sample16;
    A_UncalledProc area_sample16;
    A_UncalledProc fill16;
    A_UncalledProc premultiply_color16;
    A_UncalledProc iterate16;
    A_UncalledProc iterate_origin16;
    A_UncalledProc iterate_origin_non_clip_src16;
    A_UncalledProc get_pixel_data8;
    A_UncalledProc get_pixel_data16;
    A_long reserved[1];
} PF_UtilCallbacks;

typedef struct PF_InData {
    PF_InteractCallbacks inter;
    PF_UtilCallbacks* utils;
    PF_ProgPtr effect_ref;
    PF_Quality quality;
    PF_SpecVersion version;
    A_long serial_num;
    A_AppID appl_id;
    A_long num_params;
    A_long reserved;
    A_long what_cpu;
    A_long what_fpu;
    // Times are integers in units of 1 / time_scale second. At scale 30000 with a time_step of
    // 1001, frame 10 has current_time 10010, about 0.334 seconds.
    A_long current_time;
    A_long time_step;
    A_long total_time;
    A_long local_time_step;
    A_u_long time_scale;
    PF_Field field;
    PF_Fixed shutter_angle;
    A_long width;
    A_long height;
    PF_Rect extent_hint;
    A_long output_origin_x;
    A_long output_origin_y;
    // Distances given in full-size pixels must be scaled by these ratios: a radius of 100 at 1 / 2
    // becomes 50.
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    PF_RationalScale pixel_aspect_ratio;
    PF_InFlags in_flags;
    // What the effect stored through the PF_OutData members of the same names comes back here on
    // later commands.
    PF_Handle global_data;
    PF_Handle sequence_data;
    PF_Handle frame_data;
    A_long start_sampL;
    A_long dur_sampL;
    A_long total_sampL;
    PF_SoundWorld src_snd;
    // The way to suites beyond the built-in tables: acquire one by name and version, and release
    // it after use.
    SPBasicSuite* pica_basicP;
    A_long pre_effect_source_origin_x;
    A_long pre_effect_source_origin_y;
    PF_Fixed shutter_phase;
} PF_InData;

typedef struct PF_OutData {
    // Built with PF_VERSION; After Effects compares it with the version in the PiPL resource.
    A_u_long my_version;
    A_char name[32];
    PF_Handle global_data;
    // Includes the input layer at index 0: an effect that adds five parameters reports 6.
    A_long num_params;
    PF_Handle sequence_data;
    A_long flat_sdata_size;
    PF_Handle frame_data;
    A_long width;
    A_long height;
    PF_Point origin;
    PF_OutFlags out_flags;
    // Holds 255 characters and the terminating zero, so limit formatted text to the array's size.
    A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
    A_long start_sampL;
    A_long dur_sampL;
    PF_SoundWorld dest_snd;
    PF_OutFlags2 out_flags2;
} PF_OutData;

// Calls through the pointer in the record and names IN_DATA twice, so pass a plain variable. A
// nonzero result should end the work and be returned to the host.
#define PF_ABORT(IN_DATA) (*(IN_DATA)->inter.abort)((IN_DATA)->effect_ref)
// Reports progress and checks for cancelling in one call, so its result needs the same handling as
// that of PF_ABORT.
#define PF_PROGRESS(IN_DATA, COUNT, TOTAL) (*(IN_DATA)->inter.progress)((IN_DATA)->effect_ref, (COUNT), (TOTAL))

#ifdef __cplusplus
}
#endif
