// The list of what sdk/ declares, each fact measured by this compiler under
// the kind and name of the host's row it must equal. A member or slot that
// sdk/ lacks is measured as undeclared, so its row fails by name.

#include <cstdio>
#include <cstring>

#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "AE_EffectSuites.h"
#include "AE_GeneralPlug.h"
#include "SPBasic.h"
#include "tests/sdk/abi_facts.h"

namespace zarnet::abi_facts {

// Keeps the low 32 bits and prints them as lower-case hex without padding: 0 gives 0x0, 512 gives
// 0x200, and -1 gives 0xffffffff, its two's complement. At most ten characters and the closing
// zero are written, so 16 are enough.
std::string hex32(long long value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(static_cast<std::uint32_t>(value)));
    return text;
}

namespace {

// Where add() puts its rows. measureSdk points it at its own vector for the length of one run and
// then sets it back to null, so the helpers below may be called only in between. Two runs must not
// overlap, since they would share this one pointer.
std::vector<Measured>* list = nullptr;

// Rows land in the order of the calls. The row is taken by value so that a temporary is moved into
// the vector without copying its strings.
void add(Measured m) { list->push_back(std::move(m)); }

// One row for a type as a whole: its size, its alignment, and whether it is a union or a struct. T
// must be complete here, or sizeof stops the build.
template <class T>
void record(const char* name, bool prefix) {
    Measured m{"record", name, std::to_string(sizeof(T)), std::to_string(alignof(T)),
               std::is_union_v<T> ? "union" : "struct"};
    // With prefix set, the size above counts only the slots sdk/ declares. It can be less than the
    // host's full table and must not be read as the size of that table.
    m.prefix = prefix;
    add(m);
}

// What PLACE_OF finds out about one member. The defaults are the answer for a member that does not
// exist. PLACE_OF fills the fields by position, so their order here must match the order inside
// its braces.
struct Place {
    bool declared = false;
    // In bytes from the start of the outer record, also when the path goes through a nested
    // member.
    std::size_t offset = 0;
    std::size_t size = 0;
    bool functionPointer = false;
    std::string category;
    // Text such as i4(p,i4) for int (*)(void*, int) with a 4-byte int. Empty for data, for a plain
    // void (*)(), and for a function with a trailing ellipsis, which the specialised Signature
    // does not match.
    std::string signature;
};

// Shared by MEMBER and FUNC. kind decides what b means: the size in bytes for a member, the slot
// number for a func. The byte offset is in a and the category in c for both. Probe is deduced
// because each lambda made by PLACE_OF has a type of its own.
template <class T, class Probe>
void member(const char* kind, const char* name, Probe probeMember) {
    // A real object is needed because the offset is the difference of two addresses inside it.
    // probe keeps one static object per type, and only addresses are taken from it, so the values
    // of its members do not matter.
    T& object = probe<T>();
    const Place place = probeMember(&object);
    // A slot is eight bytes, the size of a pointer on a 64-bit target: a func at offset 40 is slot
    // 5. kind is turned into a std::string so that its text is compared and not the address of the
    // literal.
    Measured m{kind, name, std::to_string(place.offset),
               std::string(kind) == "func" ? std::to_string(place.offset / 8) : std::to_string(place.size),
               place.category};
    // An absent member still makes a row, with 0 for its offset and for its size or slot. This
    // flag is what tells it from a member that really sits at offset 0.
    m.declared = place.declared;
    // A slot declared as void* has the size of a slot but is refused by isFunctionPointer, so this
    // becomes false. It is set for both kinds, and a data member gets false too, so it says
    // something only on a func row.
    m.functionSlot = place.functionPointer && place.size == sizeof(void (*)());
    // On these rows note holds the call signature and not a suite's name text, so whoever reads
    // note has to look at kind first.
    m.note = place.signature;
    add(m);
}

// An alias has no identity of its own to measure, so it is described by what it stands for. Two
// aliases of types with the same shape give the same values and differ by name alone.
template <class T>
void typeAlias(const char* name) {
    add(Measured{"typedef", name, std::to_string(sizeof(T)), std::to_string(alignof(T)), category<T>()});
}

// Takes macros and enumerators alike, since V is deduced. The cast keeps the sign of V: bit 31
// held in an unsigned type gives 2147483648, the same bit in a 32-bit signed type gives
// -2147483648, and hex32 gives 0x80000000 for both.
template <class V>
void constant(const char* name, V value) {
    const long long v = static_cast<long long>(value);
    add(Measured{"const", name, std::to_string(v), hex32(v), ""});
}

// The length counts the closing zero, as sizeof would on the literal: a three-letter name gives 4.
// value must be a zero-terminated string, because strlen and std::string both run to that zero.
void text(const char* name, const char* value) {
    add(Measured{"string", name, value, std::to_string(std::strlen(value) + 1), ""});
}

// Ties together a version number, the constant that holds the suite's name, and the record that
// lays out its table. b is the name of the constant, while the text it holds goes into note.
void suite(const char* versionName, long long version, const char* nameConstant, const char* nameText,
           const char* recordName) {
    Measured m{"suite", versionName, std::to_string(version), nameConstant, recordName};
    m.note = nameText;
    add(m);
}

// Each of these rows has the same name, PF_VERSION, so the argument text is what tells one from
// another.
void versionWord(const char* arguments, long long value) {
    add(Measured{"fmacro", "PF_VERSION", arguments, std::to_string(value), ""});
}

// Gives the number as a decimal, as hex and as a quoted four-character code, highest byte first:
// 0x41424344 gives 'ABCD'. A zero byte inside would end the text early, because code is read up to
// its first zero.
void applicationId(const char* name, long long value) {
    // Unsigned, so that an id whose highest byte is 0x80 or more prints as a positive decimal.
    const auto v = static_cast<std::uint32_t>(value);
    const char code[] = {'\'', static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v), '\'', '\0'};
    add(Measured{"guide", name, std::to_string(v), hex32(v), code});
}

}  // namespace

// #T keeps the argument as it is spelled and does not expand it, so a row is named exactly as the
// line in measureSdk writes it.
#define RECORD(T) record<T>(#T, false)
// A suite moves from this macro to RECORD once sdk/ declares its whole table.
#define SUITE_PREFIX(T) record<T>(#T, true)
// A lambda that looks for PATH in the type p points to. Because p is auto*, the requires test
// depends on the type of the call, so an unknown member picks the else branch; with a fixed type
// it would be a build error. PATH may go through nested members, such as u.nameptr: the offset
// then counts from the outer record, and the size is that of the innermost member. An array does
// not decay here, so its whole length is counted.
#define PLACE_OF(PATH)                                                                                 \
    [](auto* p) -> Place {                                                                             \
        if constexpr (requires { p->PATH; }) {                                                         \
            using M = std::remove_reference_t<decltype(p->PATH)>;                                      \
            return {true, static_cast<std::size_t>(reinterpret_cast<const char*>(&p->PATH) -           \
                                                   reinterpret_cast<const char*>(p)),                  \
                    sizeof(M), isFunctionPointer<M>, category<M>(), Signature<M>::text()};             \
        } else {                                                                                       \
            return {};                                                                                 \
        }                                                                                              \
    }
// The three literals join into one row name, such as PF_ParamDef.uu.id.
#define MEMBER(T, PATH) member<T>("member", #T "." #PATH, PLACE_OF(PATH))
// Differs from MEMBER in the kind alone. Using the wrong one of the two still builds, but the row
// then answers to another kind and its b has another meaning.
#define FUNC(T, PATH) member<T>("func", #T "." #PATH, PLACE_OF(PATH))
#define TYPEDEF(T) typeAlias<T>(#T)
// #N has to stand in this macro itself: passed through another macro first, a #define would arrive
// already replaced by its value and the row would lose its name. Unlike a member, a constant that
// sdk/ does not declare stops the build.
#define CONSTANT(N) constant(#N, N)
#define STRING(N) text(#N, N)
// VERSION and NAME are each used twice, as text and as value. RECORD_NAME is only turned into
// text, so the compiler does not notice a misspelt record.
#define SUITE(VERSION, NAME, RECORD_NAME) suite(#VERSION, VERSION, #NAME, NAME, #RECORD_NAME)
// Variadic, so that the arguments reach PF_VERSION one by one while #__VA_ARGS__ keeps them as a
// single text, commas included.
#define VERSION(...) versionWord(#__VA_ARGS__, PF_VERSION(__VA_ARGS__))
// NAME is only turned into text and never evaluated, so a row name such as PF_InData.appl_id need
// not be a valid expression.
#define GUIDE(NAME, VALUE) applicationId(#NAME, VALUE)

// Both halves of each pair are string literals, so the pointers stay valid after the vector is
// gone. The two PF_APPL_ID_ names are listed although measureSdk measures their values, because
// their rows are called PF_InData.appl_id and not by the constants' own names.
std::vector<OwnName> ownNames() {
    return {
        {"A_UncalledProc", "the type of a slot the project never calls"},
        {"PF_CheckoutParamFunc", "names for the interact table's called slots"},
        {"PF_CheckinParamFunc", "names for the interact table's called slots"},
        {"PF_AddParamFunc", "names for the interact table's called slots"},
        {"PF_AbortFunc", "names for the interact table's called slots"},
        {"PF_ProgressFunc", "names for the interact table's called slots"},
        {"PF_EffectMainFunc", "the entry point's type"},
        {"PF_ABORT", "a function-like macro, which the facts do not list"},
        {"PF_PROGRESS", "a function-like macro, which the facts do not list"},
        {"PF_APPL_ID_AE", "checked against the guide's appl_id row"},
        {"PF_APPL_ID_PREMIERE", "checked against the guide's appl_id row"},
    };
}

// Builds the list in groups: records and suite tables with their members and slots, then typedefs,
// constants, strings, suite rows, version words and application ids. Each macro line adds exactly
// one row and depends on no earlier row, so a new fact can go anywhere in its group.
std::vector<Measured> measureSdk() {
    std::vector<Measured> measured;
    // Has to come before the first macro line, since each of them writes through list.
    list = &measured;
    // A record row and its member rows are needed together. The size alone does not show two
    // members that changed places, and the offsets alone do not show padding at the end. Two
    // 4-byte integers, for instance, give offsets 0 and 4 and a size of 8.
    RECORD(A_Time);
    MEMBER(A_Time, value);
    MEMBER(A_Time, scale);
    // A slot number comes from the measured offset and not from the order of these lines. Swapping
    // two FUNC lines only reorders the rows; swapping two slots in sdk/ changes both numbers.
    RECORD(SPBasicSuite);
    FUNC(SPBasicSuite, AcquireSuite);
    FUNC(SPBasicSuite, ReleaseSuite);
    FUNC(SPBasicSuite, IsEqual);
    FUNC(SPBasicSuite, AllocateBlock);
    FUNC(SPBasicSuite, FreeBlock);
    FUNC(SPBasicSuite, ReallocateBlock);
    FUNC(SPBasicSuite, Undefined);
    RECORD(PF_LRect);
    MEMBER(PF_LRect, left);
    MEMBER(PF_LRect, top);
    MEMBER(PF_LRect, right);
    MEMBER(PF_LRect, bottom);
    // Each of the four names is measured on its own, so two names that share storage would simply
    // report the same offset.
    RECORD(PF_Point);
    MEMBER(PF_Point, h);
    MEMBER(PF_Point, x);
    MEMBER(PF_Point, v);
    MEMBER(PF_Point, y);
    // Four channels of one type leave size and alignment the same in whatever order they stand, so
    // the offsets are what fixes which channel lies where.
    RECORD(PF_Pixel);
    MEMBER(PF_Pixel, alpha);
    MEMBER(PF_Pixel, red);
    MEMBER(PF_Pixel, green);
    MEMBER(PF_Pixel, blue);
    RECORD(PF_Pixel16);
    MEMBER(PF_Pixel16, alpha);
    MEMBER(PF_Pixel16, red);
    MEMBER(PF_Pixel16, green);
    MEMBER(PF_Pixel16, blue);
    RECORD(PF_PixelFloat);
    MEMBER(PF_PixelFloat, alpha);
    MEMBER(PF_PixelFloat, red);
    MEMBER(PF_PixelFloat, green);
    MEMBER(PF_PixelFloat, blue);
    // category says int for signed and unsigned integers alike, so these rows show the place and
    // width of num and den but not whether either is signed.
    RECORD(PF_RationalScale);
    MEMBER(PF_RationalScale, num);
    MEMBER(PF_RationalScale, den);
    RECORD(PF_SpecVersion);
    MEMBER(PF_SpecVersion, major);
    MEMBER(PF_SpecVersion, minor);
    RECORD(PF_SoundFormatInfo);
    MEMBER(PF_SoundFormatInfo, rateF);
    MEMBER(PF_SoundFormatInfo, num_channels);
    MEMBER(PF_SoundFormatInfo, format);
    MEMBER(PF_SoundFormatInfo, sample_size);
    RECORD(PF_SoundWorld);
    MEMBER(PF_SoundWorld, fi);
    MEMBER(PF_SoundWorld, num_samples);
    MEMBER(PF_SoundWorld, dataP);
    // Reserved members are measured like the others because they hold the later ones in place. One
    // left out, or given another width, moves the offsets after it unless alignment padding takes
    // up the difference.
    RECORD(PF_LayerDef);
    MEMBER(PF_LayerDef, reserved0);
    MEMBER(PF_LayerDef, reserved1);
    MEMBER(PF_LayerDef, world_flags);
    MEMBER(PF_LayerDef, data);
    MEMBER(PF_LayerDef, rowbytes);
    MEMBER(PF_LayerDef, width);
    MEMBER(PF_LayerDef, height);
    MEMBER(PF_LayerDef, extent_hint);
    MEMBER(PF_LayerDef, platform_ref);
    MEMBER(PF_LayerDef, reserved_long1);
    MEMBER(PF_LayerDef, reserved_long4);
    MEMBER(PF_LayerDef, pix_aspect_ratio);
    MEMBER(PF_LayerDef, reserved_long2);
    MEMBER(PF_LayerDef, origin_x);
    MEMBER(PF_LayerDef, origin_y);
    MEMBER(PF_LayerDef, reserved_long3);
    MEMBER(PF_LayerDef, dephault);
    // The control types below share many member names, such as value and dephault. The record's
    // name in front keeps their rows apart.
    RECORD(PF_SliderDef);
    MEMBER(PF_SliderDef, value);
    MEMBER(PF_SliderDef, value_str);
    MEMBER(PF_SliderDef, value_desc);
    MEMBER(PF_SliderDef, valid_min);
    MEMBER(PF_SliderDef, valid_max);
    MEMBER(PF_SliderDef, slider_min);
    MEMBER(PF_SliderDef, slider_max);
    MEMBER(PF_SliderDef, dephault);
    RECORD(PF_FixedSliderDef);
    MEMBER(PF_FixedSliderDef, value);
    MEMBER(PF_FixedSliderDef, value_str);
    MEMBER(PF_FixedSliderDef, value_desc);
    MEMBER(PF_FixedSliderDef, valid_min);
    MEMBER(PF_FixedSliderDef, valid_max);
    MEMBER(PF_FixedSliderDef, slider_min);
    MEMBER(PF_FixedSliderDef, slider_max);
    MEMBER(PF_FixedSliderDef, dephault);
    MEMBER(PF_FixedSliderDef, precision);
    MEMBER(PF_FixedSliderDef, display_flags);
    RECORD(PF_FloatSliderDef);
    MEMBER(PF_FloatSliderDef, value);
    MEMBER(PF_FloatSliderDef, phase);
    MEMBER(PF_FloatSliderDef, value_desc);
    MEMBER(PF_FloatSliderDef, valid_min);
    MEMBER(PF_FloatSliderDef, valid_max);
    MEMBER(PF_FloatSliderDef, slider_min);
    MEMBER(PF_FloatSliderDef, slider_max);
    MEMBER(PF_FloatSliderDef, dephault);
    MEMBER(PF_FloatSliderDef, precision);
    MEMBER(PF_FloatSliderDef, display_flags);
    MEMBER(PF_FloatSliderDef, fs_flags);
    MEMBER(PF_FloatSliderDef, curve_tolerance);
    MEMBER(PF_FloatSliderDef, useExponent);
    MEMBER(PF_FloatSliderDef, exponent);
    RECORD(PF_AngleDef);
    MEMBER(PF_AngleDef, value);
    MEMBER(PF_AngleDef, dephault);
    MEMBER(PF_AngleDef, valid_min);
    MEMBER(PF_AngleDef, valid_max);
    RECORD(PF_CheckBoxDef);
    MEMBER(PF_CheckBoxDef, value);
    MEMBER(PF_CheckBoxDef, dephault);
    MEMBER(PF_CheckBoxDef, reserved);
    MEMBER(PF_CheckBoxDef, reserved1);
    // u is measured first as a whole and then through u.nameptr. The second offset also counts
    // from the start of PF_CheckBoxDef, so it includes the offset of u itself.
    MEMBER(PF_CheckBoxDef, u);
    MEMBER(PF_CheckBoxDef, u.nameptr);
    RECORD(PF_ColorDef);
    MEMBER(PF_ColorDef, value);
    MEMBER(PF_ColorDef, dephault);
    RECORD(PF_PointDef);
    MEMBER(PF_PointDef, x_value);
    MEMBER(PF_PointDef, y_value);
    MEMBER(PF_PointDef, reserved);
    MEMBER(PF_PointDef, restrict_bounds);
    MEMBER(PF_PointDef, x_dephault);
    MEMBER(PF_PointDef, y_dephault);
    RECORD(PF_PopupDef);
    MEMBER(PF_PopupDef, value);
    MEMBER(PF_PopupDef, num_choices);
    MEMBER(PF_PopupDef, dephault);
    MEMBER(PF_PopupDef, u);
    MEMBER(PF_PopupDef, u.namesptr);
    RECORD(PF_ArbitraryDef);
    MEMBER(PF_ArbitraryDef, id);
    MEMBER(PF_ArbitraryDef, pad);
    MEMBER(PF_ArbitraryDef, dephault);
    MEMBER(PF_ArbitraryDef, value);
    MEMBER(PF_ArbitraryDef, refconPV);
    RECORD(PF_PathDef);
    MEMBER(PF_PathDef, path_id);
    MEMBER(PF_PathDef, reserved0);
    MEMBER(PF_PathDef, dephault);
    RECORD(PF_ButtonDef);
    MEMBER(PF_ButtonDef, value);
    MEMBER(PF_ButtonDef, u);
    MEMBER(PF_ButtonDef, u.namesptr);
    RECORD(PF_Point3DDef);
    MEMBER(PF_Point3DDef, x_value);
    MEMBER(PF_Point3DDef, y_value);
    MEMBER(PF_Point3DDef, z_value);
    MEMBER(PF_Point3DDef, x_dephault);
    MEMBER(PF_Point3DDef, y_dephault);
    MEMBER(PF_Point3DDef, z_dephault);
    MEMBER(PF_Point3DDef, reserved);
    // In a union each member starts at offset 0, so the offsets say little here. The sizes and
    // categories of the members carry the check, and the size in the record row has to hold the
    // largest of them.
    RECORD(PF_ParamDefUnion);
    MEMBER(PF_ParamDefUnion, ld);
    MEMBER(PF_ParamDefUnion, sd);
    MEMBER(PF_ParamDefUnion, fd);
    MEMBER(PF_ParamDefUnion, ad);
    MEMBER(PF_ParamDefUnion, bd);
    MEMBER(PF_ParamDefUnion, cd);
    MEMBER(PF_ParamDefUnion, td);
    MEMBER(PF_ParamDefUnion, pd);
    MEMBER(PF_ParamDefUnion, fs_d);
    MEMBER(PF_ParamDefUnion, arb_d);
    MEMBER(PF_ParamDefUnion, path_d);
    MEMBER(PF_ParamDefUnion, button_d);
    MEMBER(PF_ParamDefUnion, point3d_d);
    RECORD(PF_ParamDef);
    MEMBER(PF_ParamDef, uu);
    MEMBER(PF_ParamDef, uu.id);
    MEMBER(PF_ParamDef, uu.change_flags);
    MEMBER(PF_ParamDef, ui_flags);
    MEMBER(PF_ParamDef, ui_width);
    MEMBER(PF_ParamDef, ui_height);
    MEMBER(PF_ParamDef, param_type);
    // A character array is measured whole, so a wrong length shows in this row even where padding
    // leaves the next member's offset as it was.
    MEMBER(PF_ParamDef, name_do_not_use_directly);
    MEMBER(PF_ParamDef, flags);
    MEMBER(PF_ParamDef, unused);
    MEMBER(PF_ParamDef, u);
    // A slot declared with its full type also gets its signature in note. One declared as a plain
    // void (*)() still gives its offset and slot number and leaves note empty.
    RECORD(PF_InteractCallbacks);
    FUNC(PF_InteractCallbacks, checkout_param);
    FUNC(PF_InteractCallbacks, checkin_param);
    FUNC(PF_InteractCallbacks, add_param);
    FUNC(PF_InteractCallbacks, abort);
    FUNC(PF_InteractCallbacks, progress);
    FUNC(PF_InteractCallbacks, register_ui);
    FUNC(PF_InteractCallbacks, checkout_layer_audio);
    FUNC(PF_InteractCallbacks, checkin_layer_audio);
    FUNC(PF_InteractCallbacks, get_audio_data);
    MEMBER(PF_InteractCallbacks, reserved_str);
    MEMBER(PF_InteractCallbacks, reserved);
    // These slots bear the names of C library functions. Where a library also defines such a name
    // as a macro with arguments, it does not expand here, because no opening parenthesis follows
    // the name.
    RECORD(PF_ANSICallbacksBlock);
    FUNC(PF_ANSICallbacksBlock, atan);
    FUNC(PF_ANSICallbacksBlock, atan2);
    FUNC(PF_ANSICallbacksBlock, ceil);
    FUNC(PF_ANSICallbacksBlock, cos);
    FUNC(PF_ANSICallbacksBlock, exp);
    FUNC(PF_ANSICallbacksBlock, fabs);
    FUNC(PF_ANSICallbacksBlock, floor);
    FUNC(PF_ANSICallbacksBlock, fmod);
    FUNC(PF_ANSICallbacksBlock, hypot);
    FUNC(PF_ANSICallbacksBlock, log);
    FUNC(PF_ANSICallbacksBlock, log10);
    FUNC(PF_ANSICallbacksBlock, pow);
    FUNC(PF_ANSICallbacksBlock, sin);
    FUNC(PF_ANSICallbacksBlock, sqrt);
    FUNC(PF_ANSICallbacksBlock, tan);
    FUNC(PF_ANSICallbacksBlock, sprintf);
    FUNC(PF_ANSICallbacksBlock, strcpy);
    FUNC(PF_ANSICallbacksBlock, asin);
    FUNC(PF_ANSICallbacksBlock, acos);
    MEMBER(PF_ANSICallbacksBlock, unused_longA);
    RECORD(PF_ColorCallbacks);
    FUNC(PF_ColorCallbacks, RGBtoHLS);
    FUNC(PF_ColorCallbacks, HLStoRGB);
    FUNC(PF_ColorCallbacks, RGBtoYIQ);
    FUNC(PF_ColorCallbacks, YIQtoRGB);
    FUNC(PF_ColorCallbacks, Luminance);
    FUNC(PF_ColorCallbacks, Hue);
    FUNC(PF_ColorCallbacks, Lightness);
    FUNC(PF_ColorCallbacks, Saturation);
    RECORD(PF_UtilCallbacks);
    FUNC(PF_UtilCallbacks, begin_sampling);
    FUNC(PF_UtilCallbacks, subpixel_sample);
    FUNC(PF_UtilCallbacks, area_sample);
    // Measured by its bytes and not as a slot. It still takes up room in the table, and the slot
    // number of end_sampling counts that room, because a slot is the offset divided by 8.
    MEMBER(PF_UtilCallbacks, get_batch_func_is_deprecated);
    FUNC(PF_UtilCallbacks, end_sampling);
    FUNC(PF_UtilCallbacks, composite_rect);
    FUNC(PF_UtilCallbacks, blend);
    FUNC(PF_UtilCallbacks, convolve);
    FUNC(PF_UtilCallbacks, copy);
    FUNC(PF_UtilCallbacks, fill);
    FUNC(PF_UtilCallbacks, gaussian_kernel);
    FUNC(PF_UtilCallbacks, iterate);
    FUNC(PF_UtilCallbacks, premultiply);
    FUNC(PF_UtilCallbacks, premultiply_color);
    FUNC(PF_UtilCallbacks, new_world);
    FUNC(PF_UtilCallbacks, dispose_world);
    FUNC(PF_UtilCallbacks, iterate_origin);
    FUNC(PF_UtilCallbacks, iterate_lut);
    FUNC(PF_UtilCallbacks, transfer_rect);
    FUNC(PF_UtilCallbacks, transform_world);
    FUNC(PF_UtilCallbacks, host_new_handle);
    FUNC(PF_UtilCallbacks, host_lock_handle);
    FUNC(PF_UtilCallbacks, host_unlock_handle);
    FUNC(PF_UtilCallbacks, host_dispose_handle);
    FUNC(PF_UtilCallbacks, get_callback_addr);
    FUNC(PF_UtilCallbacks, app);
    // Two tables inside the table, each measured here as one member; their own slots are listed
    // under PF_ANSICallbacksBlock and PF_ColorCallbacks. The slots that follow are counted in
    // 8-byte steps from the start of PF_UtilCallbacks, so the number of get_platform_data includes
    // all the bytes these two take.
    MEMBER(PF_UtilCallbacks, ansi);
    MEMBER(PF_UtilCallbacks, colorCB);
    FUNC(PF_UtilCallbacks, get_platform_data);
    FUNC(PF_UtilCallbacks, host_get_handle_size);
    FUNC(PF_UtilCallbacks, iterate_origin_non_clip_src);
    FUNC(PF_UtilCallbacks, iterate_generic);
    FUNC(PF_UtilCallbacks, host_resize_handle);
    FUNC(PF_UtilCallbacks, subpixel_sample16);
    FUNC(PF_UtilCallbacks, area_sample16);
    FUNC(PF_UtilCallbacks, fill16);
    FUNC(PF_UtilCallbacks, premultiply_color16);
    FUNC(PF_UtilCallbacks, iterate16);
    FUNC(PF_UtilCallbacks, iterate_origin16);
    FUNC(PF_UtilCallbacks, iterate_origin_non_clip_src16);
    FUNC(PF_UtilCallbacks, get_pixel_data8);
    FUNC(PF_UtilCallbacks, get_pixel_data16);
    MEMBER(PF_UtilCallbacks, reserved);
    // Where a record mixes 4-byte fields and pointers, alignment puts gaps between them. The
    // offsets include those gaps, so they also show a difference in packing that the sizes of the
    // members would hide.
    RECORD(PF_InData);
    MEMBER(PF_InData, inter);
    MEMBER(PF_InData, utils);
    MEMBER(PF_InData, effect_ref);
    MEMBER(PF_InData, quality);
    MEMBER(PF_InData, version);
    MEMBER(PF_InData, serial_num);
    MEMBER(PF_InData, appl_id);
    MEMBER(PF_InData, num_params);
    MEMBER(PF_InData, reserved);
    MEMBER(PF_InData, what_cpu);
    MEMBER(PF_InData, what_fpu);
    MEMBER(PF_InData, current_time);
    MEMBER(PF_InData, time_step);
    MEMBER(PF_InData, total_time);
    MEMBER(PF_InData, local_time_step);
    MEMBER(PF_InData, time_scale);
    MEMBER(PF_InData, field);
    MEMBER(PF_InData, shutter_angle);
    MEMBER(PF_InData, width);
    MEMBER(PF_InData, height);
    MEMBER(PF_InData, extent_hint);
    MEMBER(PF_InData, output_origin_x);
    MEMBER(PF_InData, output_origin_y);
    MEMBER(PF_InData, downsample_x);
    MEMBER(PF_InData, downsample_y);
    MEMBER(PF_InData, pixel_aspect_ratio);
    MEMBER(PF_InData, in_flags);
    MEMBER(PF_InData, global_data);
    MEMBER(PF_InData, sequence_data);
    MEMBER(PF_InData, frame_data);
    MEMBER(PF_InData, start_sampL);
    MEMBER(PF_InData, dur_sampL);
    MEMBER(PF_InData, total_sampL);
    MEMBER(PF_InData, src_snd);
    MEMBER(PF_InData, pica_basicP);
    MEMBER(PF_InData, pre_effect_source_origin_x);
    MEMBER(PF_InData, pre_effect_source_origin_y);
    MEMBER(PF_InData, shutter_phase);
    // Several names, such as num_params, width and global_data, occur in PF_InData too. The two
    // records are laid out separately, so each name is measured again here.
    RECORD(PF_OutData);
    MEMBER(PF_OutData, my_version);
    MEMBER(PF_OutData, name);
    MEMBER(PF_OutData, global_data);
    MEMBER(PF_OutData, num_params);
    MEMBER(PF_OutData, sequence_data);
    MEMBER(PF_OutData, flat_sdata_size);
    MEMBER(PF_OutData, frame_data);
    MEMBER(PF_OutData, width);
    MEMBER(PF_OutData, height);
    MEMBER(PF_OutData, origin);
    MEMBER(PF_OutData, out_flags);
    MEMBER(PF_OutData, return_msg);
    MEMBER(PF_OutData, start_sampL);
    MEMBER(PF_OutData, dur_sampL);
    MEMBER(PF_OutData, dest_snd);
    MEMBER(PF_OutData, out_flags2);
    RECORD(PF_UserChangedParamExtra);
    MEMBER(PF_UserChangedParamExtra, param_index);
    RECORD(PF_RenderRequest);
    MEMBER(PF_RenderRequest, rect);
    MEMBER(PF_RenderRequest, field);
    MEMBER(PF_RenderRequest, channel_mask);
    MEMBER(PF_RenderRequest, preserve_rgb_of_zero_alpha);
    MEMBER(PF_RenderRequest, unused);
    MEMBER(PF_RenderRequest, reserved);
    RECORD(PF_CheckoutResult);
    MEMBER(PF_CheckoutResult, result_rect);
    MEMBER(PF_CheckoutResult, max_result_rect);
    MEMBER(PF_CheckoutResult, par);
    MEMBER(PF_CheckoutResult, solid);
    MEMBER(PF_CheckoutResult, reservedB);
    MEMBER(PF_CheckoutResult, ref_width);
    MEMBER(PF_CheckoutResult, ref_height);
    MEMBER(PF_CheckoutResult, reserved);
    RECORD(PF_PreRenderInput);
    MEMBER(PF_PreRenderInput, output_request);
    MEMBER(PF_PreRenderInput, bitdepth);
    MEMBER(PF_PreRenderInput, gpu_data);
    MEMBER(PF_PreRenderInput, what_gpu);
    MEMBER(PF_PreRenderInput, device_index);
    RECORD(PF_PreRenderOutput);
    MEMBER(PF_PreRenderOutput, result_rect);
    MEMBER(PF_PreRenderOutput, max_result_rect);
    MEMBER(PF_PreRenderOutput, solid);
    MEMBER(PF_PreRenderOutput, reserved);
    MEMBER(PF_PreRenderOutput, flags);
    MEMBER(PF_PreRenderOutput, pre_render_data);
    // A function pointer inside a data record. Its slot is still the offset divided by 8 and so
    // counts the data before it: an offset of 48 would give 6. The byte offset stands beside it,
    // so a remainder lost in the division can still be seen there.
    FUNC(PF_PreRenderOutput, delete_pre_render_data_func);
    RECORD(PF_PreRenderCallbacks);
    FUNC(PF_PreRenderCallbacks, checkout_layer);
    FUNC(PF_PreRenderCallbacks, GuidMixInPtr);
    // For a pointer member the row gives its place and size but not what it points to, so the
    // records behind these pointers are measured on their own above.
    RECORD(PF_PreRenderExtra);
    MEMBER(PF_PreRenderExtra, input);
    MEMBER(PF_PreRenderExtra, output);
    MEMBER(PF_PreRenderExtra, cb);
    RECORD(PF_SmartRenderInput);
    MEMBER(PF_SmartRenderInput, output_request);
    MEMBER(PF_SmartRenderInput, bitdepth);
    MEMBER(PF_SmartRenderInput, pre_render_data);
    MEMBER(PF_SmartRenderInput, gpu_data);
    MEMBER(PF_SmartRenderInput, what_gpu);
    MEMBER(PF_SmartRenderInput, device_index);
    RECORD(PF_SmartRenderCallbacks);
    FUNC(PF_SmartRenderCallbacks, checkout_layer_pixels);
    FUNC(PF_SmartRenderCallbacks, checkin_layer_pixels);
    FUNC(PF_SmartRenderCallbacks, checkout_output);
    RECORD(PF_SmartRenderExtra);
    MEMBER(PF_SmartRenderExtra, input);
    MEMBER(PF_SmartRenderExtra, cb);
    // RECORD and not SUITE_PREFIX: the size in this row stands for the complete table.
    RECORD(PF_EffectSequenceDataSuite1);
    FUNC(PF_EffectSequenceDataSuite1, PF_GetConstSequenceData);
    RECORD(AEGP_TwoDVal);
    MEMBER(AEGP_TwoDVal, x);
    MEMBER(AEGP_TwoDVal, y);
    RECORD(AEGP_ThreeDVal);
    MEMBER(AEGP_ThreeDVal, x);
    MEMBER(AEGP_ThreeDVal, y);
    MEMBER(AEGP_ThreeDVal, z);
    RECORD(AEGP_ColorVal);
    MEMBER(AEGP_ColorVal, alphaF);
    MEMBER(AEGP_ColorVal, redF);
    MEMBER(AEGP_ColorVal, greenF);
    MEMBER(AEGP_ColorVal, blueF);
    // The kinds of stream value overlap, so a member is told from the others by its size: with
    // 8-byte doubles, two_d takes 16 bytes and three_d takes 24.
    RECORD(AEGP_StreamVal2);
    MEMBER(AEGP_StreamVal2, four_d);
    MEMBER(AEGP_StreamVal2, three_d);
    MEMBER(AEGP_StreamVal2, two_d);
    MEMBER(AEGP_StreamVal2, one_d);
    MEMBER(AEGP_StreamVal2, color);
    MEMBER(AEGP_StreamVal2, arbH);
    MEMBER(AEGP_StreamVal2, markerP);
    MEMBER(AEGP_StreamVal2, layer_id);
    MEMBER(AEGP_StreamVal2, mask_id);
    MEMBER(AEGP_StreamVal2, mask);
    MEMBER(AEGP_StreamVal2, text_documentH);
    RECORD(AEGP_StreamValue2);
    MEMBER(AEGP_StreamValue2, streamH);
    MEMBER(AEGP_StreamValue2, val);
    // The slots before a called one have to be declared even if nothing calls them, because the
    // host's table is addressed by position. To call a slot further down, declare each slot up to
    // it in sdk/ and give each a FUNC line here.
    SUITE_PREFIX(AEGP_UtilitySuite6);
    FUNC(AEGP_UtilitySuite6, AEGP_ReportInfo);
    FUNC(AEGP_UtilitySuite6, AEGP_ReportInfoUnicode);
    FUNC(AEGP_UtilitySuite6, AEGP_GetDriverPluginInitFuncVersion);
    FUNC(AEGP_UtilitySuite6, AEGP_GetDriverImplementationVersion);
    FUNC(AEGP_UtilitySuite6, AEGP_StartQuietErrors);
    FUNC(AEGP_UtilitySuite6, AEGP_EndQuietErrors);
    FUNC(AEGP_UtilitySuite6, AEGP_GetLastErrorMessage);
    FUNC(AEGP_UtilitySuite6, AEGP_StartUndoGroup);
    FUNC(AEGP_UtilitySuite6, AEGP_EndUndoGroup);
    FUNC(AEGP_UtilitySuite6, AEGP_RegisterWithAEGP);
    SUITE_PREFIX(AEGP_PFInterfaceSuite1);
    FUNC(AEGP_PFInterfaceSuite1, AEGP_GetEffectLayer);
    FUNC(AEGP_PFInterfaceSuite1, AEGP_GetNewEffectForEffect);
    FUNC(AEGP_PFInterfaceSuite1, AEGP_ConvertEffectToCompTime);
    SUITE_PREFIX(AEGP_EffectSuite4);
    FUNC(AEGP_EffectSuite4, AEGP_GetLayerNumEffects);
    FUNC(AEGP_EffectSuite4, AEGP_GetLayerEffectByIndex);
    FUNC(AEGP_EffectSuite4, AEGP_GetInstalledKeyFromLayerEffect);
    FUNC(AEGP_EffectSuite4, AEGP_GetEffectParamUnionByIndex);
    FUNC(AEGP_EffectSuite4, AEGP_GetEffectFlags);
    FUNC(AEGP_EffectSuite4, AEGP_SetEffectFlags);
    FUNC(AEGP_EffectSuite4, AEGP_ReorderEffect);
    FUNC(AEGP_EffectSuite4, AEGP_EffectCallGeneric);
    FUNC(AEGP_EffectSuite4, AEGP_DisposeEffect);
    SUITE_PREFIX(AEGP_StreamSuite2);
    FUNC(AEGP_StreamSuite2, AEGP_IsStreamLegal);
    FUNC(AEGP_StreamSuite2, AEGP_CanVaryOverTime);
    FUNC(AEGP_StreamSuite2, AEGP_GetValidInterpolations);
    FUNC(AEGP_StreamSuite2, AEGP_GetNewLayerStream);
    FUNC(AEGP_StreamSuite2, AEGP_GetEffectNumParamStreams);
    FUNC(AEGP_StreamSuite2, AEGP_GetNewEffectStreamByIndex);
    FUNC(AEGP_StreamSuite2, AEGP_GetNewMaskStream);
    FUNC(AEGP_StreamSuite2, AEGP_DisposeStream);
    // The first eight slots listed here have the same names as those of AEGP_StreamSuite2. They
    // are separate types, and each slot is measured in the table of its own version.
    SUITE_PREFIX(AEGP_StreamSuite6);
    FUNC(AEGP_StreamSuite6, AEGP_IsStreamLegal);
    FUNC(AEGP_StreamSuite6, AEGP_CanVaryOverTime);
    FUNC(AEGP_StreamSuite6, AEGP_GetValidInterpolations);
    FUNC(AEGP_StreamSuite6, AEGP_GetNewLayerStream);
    FUNC(AEGP_StreamSuite6, AEGP_GetEffectNumParamStreams);
    FUNC(AEGP_StreamSuite6, AEGP_GetNewEffectStreamByIndex);
    FUNC(AEGP_StreamSuite6, AEGP_GetNewMaskStream);
    FUNC(AEGP_StreamSuite6, AEGP_DisposeStream);
    FUNC(AEGP_StreamSuite6, AEGP_GetStreamName);
    FUNC(AEGP_StreamSuite6, AEGP_GetStreamUnitsText);
    FUNC(AEGP_StreamSuite6, AEGP_GetStreamProperties);
    FUNC(AEGP_StreamSuite6, AEGP_IsStreamTimevarying);
    FUNC(AEGP_StreamSuite6, AEGP_GetStreamType);
    FUNC(AEGP_StreamSuite6, AEGP_GetNewStreamValue);
    FUNC(AEGP_StreamSuite6, AEGP_DisposeStreamValue);
    FUNC(AEGP_StreamSuite6, AEGP_SetStreamValue);
    FUNC(AEGP_StreamSuite6, AEGP_GetLayerStreamValue);
    SUITE_PREFIX(AEGP_DynamicStreamSuite2);
    FUNC(AEGP_DynamicStreamSuite2, AEGP_GetNewStreamRefForLayer);
    FUNC(AEGP_DynamicStreamSuite2, AEGP_GetStreamDepth);
    FUNC(AEGP_DynamicStreamSuite2, AEGP_GetStreamGroupingType);
    FUNC(AEGP_DynamicStreamSuite2, AEGP_GetNumStreamsInGroup);
    FUNC(AEGP_DynamicStreamSuite2, AEGP_GetDynamicStreamFlags);
    FUNC(AEGP_DynamicStreamSuite2, AEGP_SetDynamicStreamFlag);
    // The longest suite table here, with 46 slots listed. If sdk/ declares them in this order, the
    // last one lies at offset 45 * 8 = 360 and is reported as slot 45. One slot left out in the
    // middle would lower the number of each slot after it by one.
    SUITE_PREFIX(AEGP_LayerSuite8);
    FUNC(AEGP_LayerSuite8, AEGP_GetCompNumLayers);
    FUNC(AEGP_LayerSuite8, AEGP_GetCompLayerByIndex);
    FUNC(AEGP_LayerSuite8, AEGP_GetActiveLayer);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerIndex);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerSourceItem);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerSourceItemID);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerParentComp);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerName);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerQuality);
    FUNC(AEGP_LayerSuite8, AEGP_SetLayerQuality);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerFlags);
    FUNC(AEGP_LayerSuite8, AEGP_SetLayerFlag);
    FUNC(AEGP_LayerSuite8, AEGP_IsLayerVideoReallyOn);
    FUNC(AEGP_LayerSuite8, AEGP_IsLayerAudioReallyOn);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerCurrentTime);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerInPoint);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerDuration);
    FUNC(AEGP_LayerSuite8, AEGP_SetLayerInPointAndDuration);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerOffset);
    FUNC(AEGP_LayerSuite8, AEGP_SetLayerOffset);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerStretch);
    FUNC(AEGP_LayerSuite8, AEGP_SetLayerStretch);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerTransferMode);
    FUNC(AEGP_LayerSuite8, AEGP_SetLayerTransferMode);
    FUNC(AEGP_LayerSuite8, AEGP_IsAddLayerValid);
    FUNC(AEGP_LayerSuite8, AEGP_AddLayer);
    FUNC(AEGP_LayerSuite8, AEGP_ReorderLayer);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerMaskedBounds);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerObjectType);
    FUNC(AEGP_LayerSuite8, AEGP_IsLayer3D);
    FUNC(AEGP_LayerSuite8, AEGP_IsLayer2D);
    FUNC(AEGP_LayerSuite8, AEGP_IsVideoActive);
    FUNC(AEGP_LayerSuite8, AEGP_IsLayerUsedAsTrackMatte);
    FUNC(AEGP_LayerSuite8, AEGP_DoesLayerHaveTrackMatte);
    FUNC(AEGP_LayerSuite8, AEGP_ConvertCompToLayerTime);
    FUNC(AEGP_LayerSuite8, AEGP_ConvertLayerToCompTime);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerDancingRandValue);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerID);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerToWorldXform);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerToWorldXformFromView);
    FUNC(AEGP_LayerSuite8, AEGP_SetLayerName);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerParent);
    FUNC(AEGP_LayerSuite8, AEGP_SetLayerParent);
    FUNC(AEGP_LayerSuite8, AEGP_DeleteLayer);
    FUNC(AEGP_LayerSuite8, AEGP_DuplicateLayer);
    FUNC(AEGP_LayerSuite8, AEGP_GetLayerFromLayerID);
    // These rows do not show whether a type is signed: char and unsigned char both give size 1,
    // alignment 1 and the category int.
    TYPEDEF(A_char);
    TYPEDEF(A_u_char);
    TYPEDEF(A_short);
    TYPEDEF(A_u_short);
    TYPEDEF(A_long);
    TYPEDEF(A_u_long);
    TYPEDEF(A_u_longlong);
    TYPEDEF(A_Boolean);
    // The category parts types of equal width: a 4-byte float says float where a 4-byte integer
    // says int.
    TYPEDEF(A_FpLong);
    TYPEDEF(A_FpShort);
    TYPEDEF(A_Err);
    TYPEDEF(A_AppID);
    TYPEDEF(SPErr);
    TYPEDEF(PF_Err);
    TYPEDEF(PF_Fixed);
    TYPEDEF(PF_UFixed);
    TYPEDEF(PF_ParamValue);
    TYPEDEF(PF_ParamIndex);
    TYPEDEF(PF_ParamFlags);
    TYPEDEF(PF_ParamUIFlags);
    TYPEDEF(PF_ChangeFlags);
    TYPEDEF(PF_Boolean);
    TYPEDEF(PF_FpLong);
    TYPEDEF(PF_FpShort);
    TYPEDEF(PF_ParamType);
    // A pointer's row is its size, its alignment and the word pointer. Neither const nor the type
    // pointed to appears, so a plain pointer and a handle look the same here.
    TYPEDEF(PF_Handle);
    TYPEDEF(PF_ConstPtr);
    TYPEDEF(PF_ConstHandle);
    TYPEDEF(PF_ProgPtr);
    // An enum type says enum and a plain integer type says int, even when both are 4 bytes wide,
    // so changing one for the other in sdk/ shows in the category.
    TYPEDEF(PF_Cmd);
    TYPEDEF(PF_OutFlags);
    TYPEDEF(PF_OutFlags2);
    TYPEDEF(PF_InFlags);
    TYPEDEF(PF_Field);
    TYPEDEF(PF_Quality);
    TYPEDEF(PF_ChannelMask);
    TYPEDEF(PF_WorldFlags);
    TYPEDEF(PF_Precision);
    TYPEDEF(PF_ValueDisplayFlags);
    TYPEDEF(PF_FSliderFlags);
    TYPEDEF(PF_ArbitraryH);
    TYPEDEF(PF_PathID);
    TYPEDEF(PF_SoundChannels);
    TYPEDEF(PF_SoundFormat);
    TYPEDEF(PF_SoundSampleSize);
    // Aliases of records say record for structs and unions alike. Which of the two a type is
    // appears only in the rows made by RECORD and SUITE_PREFIX.
    TYPEDEF(PF_Rect);
    TYPEDEF(PF_UnionableRect);
    TYPEDEF(PF_Pixel8);
    TYPEDEF(PF_UnionablePixel);
    TYPEDEF(PF_Pixel32);
    TYPEDEF(PF_PixelPtr);
    TYPEDEF(PF_EffectWorld);
    TYPEDEF(PF_ParamDefPtr);
    TYPEDEF(PF_ParamDefH);
    TYPEDEF(PF_ParamList);
    // Measured a second time, now as a typedef. The kind is part of the row, which keeps it apart
    // from the record row of the same name.
    TYPEDEF(PF_UtilCallbacks);
    TYPEDEF(PF_GPU_Framework);
    TYPEDEF(PF_RenderOutputFlags);
    // category tests for a pointer to a function before it tests for a pointer, so this does not
    // end up as a plain pointer. A typedef row carries no signature.
    TYPEDEF(PF_DeletePreRenderDataFunc);
    TYPEDEF(AEGP_PluginID);
    TYPEDEF(AEGP_GlobalRefcon);
    // sizeof needs only the handle itself, so the types behind these handles may stay incomplete
    // in sdk/.
    TYPEDEF(AEGP_EffectRefH);
    TYPEDEF(AEGP_StreamRefH);
    TYPEDEF(AEGP_LayerH);
    TYPEDEF(AEGP_CompH);
    TYPEDEF(AEGP_MarkerValP);
    TYPEDEF(AEGP_MaskOutlineValH);
    TYPEDEF(AEGP_TextDocumentH);
    TYPEDEF(A_Handle);
    TYPEDEF(AEGP_ArbBlockVal);
    TYPEDEF(AEGP_LayerIDVal);
    TYPEDEF(AEGP_MaskIDVal);
    TYPEDEF(AEGP_DynStreamFlags);
    TYPEDEF(AEGP_ObjectType);
    TYPEDEF(AEGP_LTimeMode);
    TYPEDEF(AEGP_LayerStream);
    TYPEDEF(AEGP_StreamType);
    TYPEDEF(AEGP_OneDVal);
    TYPEDEF(AEGP_FourDVal);
    // An enumerator without a value of its own is one more than the one before it, so one left out
    // of such a list would shift those that follow. For that reason each value has its own row.
    CONSTANT(A_Err_NONE);
    CONSTANT(A_Err_GENERIC);
    CONSTANT(A_Err_STRUCT);
    CONSTANT(A_Err_PARAMETER);
    CONSTANT(A_Err_ALLOC);
    CONSTANT(A_Err_MISSING_SUITE);
    CONSTANT(PF_Stage_DEVELOP);
    CONSTANT(PF_Stage_ALPHA);
    CONSTANT(PF_Stage_BETA);
    CONSTANT(PF_Stage_RELEASE);
    CONSTANT(PF_Err_NONE);
    CONSTANT(PF_Err_OUT_OF_MEMORY);
    CONSTANT(PF_Err_INTERNAL_STRUCT_DAMAGED);
    CONSTANT(PF_Err_INVALID_INDEX);
    CONSTANT(PF_Err_UNRECOGNIZED_PARAM_TYPE);
    CONSTANT(PF_Err_INVALID_CALLBACK);
    CONSTANT(PF_Err_BAD_CALLBACK_PARAM);
    CONSTANT(PF_Interrupt_CANCEL);
    CONSTANT(PF_Err_CANNOT_PARSE_KEYFRAME_TEXT);
    CONSTANT(PF_Cmd_ABOUT);
    CONSTANT(PF_Cmd_GLOBAL_SETUP);
    // Measured although its name says unused: if the commands are numbered by counting on,
    // dropping it would lower the commands after it by one, and the effect would take one command
    // for another.
    CONSTANT(PF_Cmd_UNUSED_0);
    CONSTANT(PF_Cmd_GLOBAL_SETDOWN);
    CONSTANT(PF_Cmd_PARAMS_SETUP);
    CONSTANT(PF_Cmd_SEQUENCE_SETUP);
    CONSTANT(PF_Cmd_SEQUENCE_RESETUP);
    CONSTANT(PF_Cmd_SEQUENCE_FLATTEN);
    CONSTANT(PF_Cmd_SEQUENCE_SETDOWN);
    CONSTANT(PF_Cmd_DO_DIALOG);
    CONSTANT(PF_Cmd_FRAME_SETUP);
    CONSTANT(PF_Cmd_RENDER);
    CONSTANT(PF_Cmd_FRAME_SETDOWN);
    CONSTANT(PF_Cmd_USER_CHANGED_PARAM);
    CONSTANT(PF_Cmd_UPDATE_PARAMS_UI);
    CONSTANT(PF_Cmd_EVENT);
    CONSTANT(PF_Cmd_GET_EXTERNAL_DEPENDENCIES);
    CONSTANT(PF_Cmd_COMPLETELY_GENERAL);
    CONSTANT(PF_Cmd_QUERY_DYNAMIC_FLAGS);
    CONSTANT(PF_Cmd_AUDIO_RENDER);
    CONSTANT(PF_Cmd_AUDIO_SETUP);
    CONSTANT(PF_Cmd_AUDIO_SETDOWN);
    CONSTANT(PF_Cmd_ARBITRARY_CALLBACK);
    CONSTANT(PF_Cmd_SMART_PRE_RENDER);
    CONSTANT(PF_Cmd_SMART_RENDER);
    // Flags are easier to check in the hex column than in the decimal one: bit 25 is 33554432 in
    // the first and 0x2000000 in the second.
    CONSTANT(PF_OutFlag_NONE);
    CONSTANT(PF_OutFlag_KEEP_RESOURCE_OPEN);
    CONSTANT(PF_OutFlag_WIDE_TIME_INPUT);
    CONSTANT(PF_OutFlag_NON_PARAM_VARY);
    CONSTANT(PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING);
    CONSTANT(PF_OutFlag_I_DO_DIALOG);
    CONSTANT(PF_OutFlag_USE_OUTPUT_EXTENT);
    CONSTANT(PF_OutFlag_SEND_DO_DIALOG);
    CONSTANT(PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    CONSTANT(PF_OutFlag_I_EXPAND_BUFFER);
    CONSTANT(PF_OutFlag_PIX_INDEPENDENT);
    CONSTANT(PF_OutFlag_I_WRITE_INPUT_BUFFER);
    CONSTANT(PF_OutFlag_I_SHRINK_BUFFER);
    CONSTANT(PF_OutFlag_WORKS_IN_PLACE);
    CONSTANT(PF_OutFlag_CUSTOM_UI);
    CONSTANT(PF_OutFlag_REFRESH_UI);
    CONSTANT(PF_OutFlag_NOP_RENDER);
    CONSTANT(PF_OutFlag_I_USE_SHUTTER_ANGLE);
    CONSTANT(PF_OutFlag_I_USE_AUDIO);
    CONSTANT(PF_OutFlag_I_AM_OBSOLETE);
    CONSTANT(PF_OutFlag_FORCE_RERENDER);
    CONSTANT(PF_OutFlag_PiPL_OVERRIDES_OUTDATA_OUTFLAGS);
    CONSTANT(PF_OutFlag_I_HAVE_EXTERNAL_DEPENDENCIES);
    CONSTANT(PF_OutFlag_DEEP_COLOR_AWARE);
    CONSTANT(PF_OutFlag_SEND_UPDATE_PARAMS_UI);
    // These go into out_flags2, a member of its own in PF_OutData, so they may use the same bits
    // as the PF_OutFlag_ values above.
    CONSTANT(PF_OutFlag2_NONE);
    CONSTANT(PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS);
    CONSTANT(PF_OutFlag2_I_USE_3D_CAMERA);
    CONSTANT(PF_OutFlag2_I_USE_3D_LIGHTS);
    CONSTANT(PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG);
    CONSTANT(PF_OutFlag2_I_AM_THREADSAFE);
    CONSTANT(PF_OutFlag2_CAN_COMBINE_WITH_DESTINATION);
    CONSTANT(PF_OutFlag2_DOESNT_NEED_EMPTY_PIXELS);
    CONSTANT(PF_OutFlag2_REVEALS_ZERO_ALPHA);
    CONSTANT(PF_OutFlag2_PRESERVES_FULLY_OPAQUE_PIXELS);
    CONSTANT(PF_OutFlag2_SUPPORTS_SMART_RENDER);
    CONSTANT(PF_OutFlag2_FLOAT_COLOR_AWARE);
    CONSTANT(PF_OutFlag2_I_USE_COLORSPACE_ENUMERATION);
    CONSTANT(PF_OutFlag2_I_AM_DEPRECATED);
    CONSTANT(PF_OutFlag2_PPRO_DO_NOT_CLONE_SEQUENCE_DATA_FOR_RENDER);
    CONSTANT(PF_OutFlag2_AUTOMATIC_WIDE_TIME_INPUT);
    CONSTANT(PF_OutFlag2_I_USE_TIMECODE);
    CONSTANT(PF_OutFlag2_DEPENDS_ON_UNREFERENCED_MASKS);
    CONSTANT(PF_OutFlag2_OUTPUT_IS_WATERMARKED);
    CONSTANT(PF_OutFlag2_I_MIX_GUID_DEPENDENCIES);
    CONSTANT(PF_OutFlag2_SUPPORTS_THREADED_RENDERING);
    // A negative enumerator keeps its sign in the decimal column: -1 would give -1 there and
    // 0xffffffff in hex.
    CONSTANT(PF_Param_RESERVED);
    CONSTANT(PF_Param_LAYER);
    CONSTANT(PF_Param_SLIDER);
    CONSTANT(PF_Param_FIX_SLIDER);
    CONSTANT(PF_Param_ANGLE);
    CONSTANT(PF_Param_CHECKBOX);
    CONSTANT(PF_Param_COLOR);
    CONSTANT(PF_Param_POINT);
    CONSTANT(PF_Param_POPUP);
    CONSTANT(PF_Param_CUSTOM);
    CONSTANT(PF_Param_NO_DATA);
    CONSTANT(PF_Param_FLOAT_SLIDER);
    CONSTANT(PF_Param_ARBITRARY_DATA);
    CONSTANT(PF_Param_PATH);
    CONSTANT(PF_Param_GROUP_START);
    CONSTANT(PF_Param_GROUP_END);
    CONSTANT(PF_Param_BUTTON);
    CONSTANT(PF_Param_RESERVED2);
    CONSTANT(PF_Param_RESERVED3);
    CONSTANT(PF_Param_POINT_3D);
    CONSTANT(PF_ParamFlag_RESERVED1);
    CONSTANT(PF_ParamFlag_CANNOT_TIME_VARY);
    CONSTANT(PF_ParamFlag_CANNOT_INTERP);
    CONSTANT(PF_ParamFlag_COLLAPSE_TWIRLY);
    CONSTANT(PF_ParamFlag_SUPERVISE);
    CONSTANT(PF_ParamFlag_START_COLLAPSED);
    CONSTANT(PF_ParamFlag_USE_VALUE_FOR_OLD_PROJECTS);
    CONSTANT(PF_ParamFlag_EXCLUDE_FROM_HAVE_INPUTS_CHANGED);
    CONSTANT(PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN);
    CONSTANT(PF_Precision_INTEGER);
    CONSTANT(PF_Precision_TENTHS);
    CONSTANT(PF_Precision_HUNDREDTHS);
    CONSTANT(PF_Precision_THOUSANDTHS);
    CONSTANT(PF_Precision_TEN_THOUSANDTHS);
    CONSTANT(PF_ValueDisplayFlag_NONE);
    CONSTANT(PF_ValueDisplayFlag_PERCENT);
    CONSTANT(PF_ValueDisplayFlag_PIXEL);
    CONSTANT(PF_LayerDefault_MYSELF);
    CONSTANT(PF_LayerDefault_NONE);
    CONSTANT(AEGP_LTimeMode_LayerTime);
    CONSTANT(AEGP_LTimeMode_CompTime);
    CONSTANT(AEGP_LayerStream_NONE);
    CONSTANT(AEGP_LayerStream_ANCHORPOINT);
    CONSTANT(AEGP_LayerStream_POSITION);
    CONSTANT(AEGP_LayerStream_SCALE);
    CONSTANT(AEGP_LayerStream_ROTATION);
    CONSTANT(AEGP_LayerStream_OPACITY);
    CONSTANT(AEGP_ObjectType_NONE);
    CONSTANT(AEGP_ObjectType_AV);
    CONSTANT(AEGP_ObjectType_LIGHT);
    CONSTANT(AEGP_ObjectType_CAMERA);
    CONSTANT(AEGP_ObjectType_TEXT);
    CONSTANT(AEGP_ObjectType_VECTOR);
    CONSTANT(AEGP_DynStreamFlag_ACTIVE_EYEBALL);
    CONSTANT(AEGP_DynStreamFlag_HIDDEN);
    CONSTANT(AEGP_DynStreamFlag_DISABLED);
    CONSTANT(AEGP_DynStreamFlag_ELIDED);
    CONSTANT(AEGP_DynStreamFlag_SHOWN_WHEN_EMPTY);
    CONSTANT(AEGP_DynStreamFlag_SKIP_REVEAL_WHEN_UNHIDDEN);
    // Only the numbers are measured. Which member of AEGP_StreamVal2 goes with which stream type
    // is not something these rows can show.
    CONSTANT(AEGP_StreamType_NO_DATA);
    CONSTANT(AEGP_StreamType_ThreeD_SPATIAL);
    CONSTANT(AEGP_StreamType_ThreeD);
    CONSTANT(AEGP_StreamType_TwoD_SPATIAL);
    CONSTANT(AEGP_StreamType_TwoD);
    CONSTANT(AEGP_StreamType_OneD);
    CONSTANT(AEGP_StreamType_COLOR);
    CONSTANT(AEGP_StreamType_ARB);
    CONSTANT(AEGP_StreamType_MARKER);
    CONSTANT(AEGP_StreamType_LAYER_ID);
    CONSTANT(AEGP_StreamType_MASK_ID);
    CONSTANT(AEGP_StreamType_MASK);
    CONSTANT(AEGP_StreamType_TEXT_DOCUMENT);
    CONSTANT(kSPNoError);
    CONSTANT(PF_PLUG_IN_VERSION);
    CONSTANT(PF_PLUG_IN_SUBVERS);
    // The masks and shifts are measured one by one, while the VERSION rows near the end measure
    // whole packed words. A wrong mask shows here under its own name; a wrong way of combining the
    // parts shows there.
    CONSTANT(PF_Vers_BUILD_BITS);
    CONSTANT(PF_Vers_BUILD_SHIFT);
    CONSTANT(PF_Vers_STAGE_BITS);
    CONSTANT(PF_Vers_STAGE_SHIFT);
    CONSTANT(PF_Vers_BUGFIX_BITS);
    CONSTANT(PF_Vers_BUGFIX_SHIFT);
    CONSTANT(PF_Vers_SUBVERS_BITS);
    CONSTANT(PF_Vers_SUBVERS_SHIFT);
    CONSTANT(PF_Vers_VERS_BITS);
    CONSTANT(PF_Vers_VERS_SHIFT);
    CONSTANT(PF_Vers_VERS_HIGH_BITS);
    CONSTANT(PF_Vers_VERS_HIGH_SHIFT);
    CONSTANT(PF_Vers_VERS_LOW_SHIFT);
    CONSTANT(PF_MAX_EFFECT_NAME_LEN);
    CONSTANT(PF_MAX_EFFECT_PARAM_NAME_LEN);
    CONSTANT(PF_MAX_EFFECT_MSG_LEN);
    // Each of these nine versions comes back as the first argument of a SUITE line. The const row
    // answers for the number alone, the suite row for the number together with its name and
    // record.
    CONSTANT(kSPBasicSuiteVersion);
    CONSTANT(kPFEffectSequenceDataSuiteVersion1);
    CONSTANT(kAEGPUtilitySuiteVersion6);
    CONSTANT(kAEGPPFInterfaceSuiteVersion1);
    CONSTANT(kAEGPEffectSuiteVersion4);
    CONSTANT(kAEGPStreamSuiteVersion2);
    CONSTANT(kAEGPStreamSuiteVersion6);
    CONSTANT(kAEGPDynamicStreamSuiteVersion2);
    CONSTANT(kAEGPLayerSuiteVersion8);
    // Eight names serve nine suite rows, as versions 2 and 6 of the stream suite share
    // kAEGPStreamSuite.
    STRING(kSPBasicSuite);
    STRING(kPFEffectSequenceDataSuite);
    STRING(kAEGPUtilitySuite);
    STRING(kAEGPPFInterfaceSuite);
    STRING(kAEGPEffectSuite);
    STRING(kAEGPStreamSuite);
    STRING(kAEGPDynamicStreamSuite);
    STRING(kAEGPLayerSuite);
    // This line makes a row named kSPBasicSuiteVersion: a is the version as a decimal, b is
    // kSPBasicSuite, c is SPBasicSuite, and note is the text that kSPBasicSuite holds.
    SUITE(kSPBasicSuiteVersion, kSPBasicSuite, SPBasicSuite);
    SUITE(kPFEffectSequenceDataSuiteVersion1, kPFEffectSequenceDataSuite, PF_EffectSequenceDataSuite1);
    SUITE(kAEGPUtilitySuiteVersion6, kAEGPUtilitySuite, AEGP_UtilitySuite6);
    SUITE(kAEGPPFInterfaceSuiteVersion1, kAEGPPFInterfaceSuite, AEGP_PFInterfaceSuite1);
    SUITE(kAEGPEffectSuiteVersion4, kAEGPEffectSuite, AEGP_EffectSuite4);
    // One name constant with two versions. The row is named after the version constant, so the two
    // rows stay distinct, and each names the table of its own version.
    SUITE(kAEGPStreamSuiteVersion2, kAEGPStreamSuite, AEGP_StreamSuite2);
    SUITE(kAEGPStreamSuiteVersion6, kAEGPStreamSuite, AEGP_StreamSuite6);
    SUITE(kAEGPDynamicStreamSuiteVersion2, kAEGPDynamicStreamSuite, AEGP_DynamicStreamSuite2);
    SUITE(kAEGPLayerSuiteVersion8, kAEGPLayerSuite, AEGP_LayerSuite8);
    // Keep the arguments free of spaces. They become the row's text as spelled, so 1, 0, 0, 3, 1
    // would no longer equal 1,0,0,3,1. Over the three lines each of the five places is nonzero at
    // least once, so a place that PF_VERSION ignored would change at least one word.
    VERSION(1,0,0,3,1);
    VERSION(13,29,0,3,0);
    VERSION(9,1,2,0,100);
    // Both rows have the same name, so the number is what tells them apart.
    GUIDE(PF_InData.appl_id, PF_APPL_ID_AE);
    GUIDE(PF_InData.appl_id, PF_APPL_ID_PREMIERE);
    // Cleared before the function returns, so that list does not keep the address of a local
    // vector that is gone.
    list = nullptr;
    return measured;
}

}  // namespace zarnet::abi_facts
