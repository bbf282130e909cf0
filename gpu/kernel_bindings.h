/*
 * Plain value records that stand between the code that knows the buffers and settings and the
 * OpenCL calls that take them. A caller fills a record and passes it to runKernel, which picks the
 * bindArgs overload by the record's type, sets the arguments and then dispatches. A field the
 * caller leaves out is bound as null or 0, with no error at this level. The records hold raw
 * cl_mem handles and own none, so the buffers must stay alive through the bind and the enqueue.
 * Nothing ties a record type to a kernel handle: a record passed with another kernel still
 * compiles.
 */
#pragma once
// One argument record and one binding function per kernel of the program.
// Each record's fields are the kernel's parameters, under the program's names
// and in its order; the binding function hands them to a sink in that order.
// The step, the shading dispatch and the kernel tests all bind through these.

#include <CL/cl.h>

#include <cstdint>

#include "gpu/kernel_args.h"

namespace zarnet {

struct CurlArgs {
    cl_mem curl_out = nullptr;
    cl_mem vel = nullptr;
};

struct VorticityArgs {
    cl_mem vel = nullptr;
    cl_mem curl = nullptr;
    cl_mem dye = nullptr;
    float vort_strength = 0;
    float dt = 0;
};

// The lattice pass takes size, speed and time but no strength, so a change of turb_strength alone
// does not make an existing lattice out of date.
struct TurbulenceLatticeArgs {
    cl_mem lattice_out = nullptr;
    cl_mem lattice_in = nullptr;
    float turb_size = 0;
    float turb_speed = 0;
    float time = 0;
};

struct TurbulenceArgs {
    cl_mem vel = nullptr;
    float turb_strength = 0;
    float turb_size = 0;
    float turb_speed = 0;
    float time = 0;
    cl_mem lattice = nullptr;  // as zarnet_turbulence_lattice left it for this size, speed and time
};

struct DivergenceArgs {
    cl_mem div = nullptr;
    cl_mem vel = nullptr;
    cl_mem collider = nullptr;
    // An int32_t because isKernelArg refuses bool, whose size would not match the kernel's int
    // parameter; kernelFlag turns a bool into the 1 or 0 wanted here.
    int32_t hasCollider = 0;
    float bounce = 0;
};

// There is one pressure buffer, updated in place. A full sweep takes two dispatches, color 0 and
// then color 1, so that the second half works from the values the first has just left.
struct PressureArgs {
    cl_mem pres = nullptr;
    cl_mem div = nullptr;
    cl_mem collider = nullptr;
    int32_t hasCollider = 0;
    int32_t color = 0;  // 0: red half-sweep, 1: black
};

struct GradientSubArgs {
    cl_mem vel = nullptr;
    cl_mem pres = nullptr;
    cl_mem collider = nullptr;
    int32_t hasCollider = 0;
};

// Velocity and dye both go from an _in buffer to an _out buffer in this one pass, so the caller
// has two pairs to swap before a later pass reads the new state.
struct AdvectArgs {
    cl_mem vel_out = nullptr;
    cl_mem vel_in = nullptr;
    cl_mem dye_out = nullptr;
    cl_mem dye_in = nullptr;
    float dt = 0;
    float dissipation = 0;
    cl_mem collider = nullptr;
    int32_t hasCollider = 0;
    float velDissipation = 0;
    float friction = 0;
    float viscosity = 0;
    int32_t oneWayMode = 0;
};

struct AdvectDyeArgs {
    cl_mem dye_out = nullptr;
    cl_mem dye_in = nullptr;
    cl_mem vel_in = nullptr;
    float dt = 0;
    float dissipation = 0;
    // The fine dye edge is passed at run time because it changes with quality: fineGridEdge(2,
    // 384) is 4 * 384 = 1536. The simulation grid's edge is built into the program and needs no
    // field.
    int32_t dyeN = 0;
    cl_mem collider = nullptr;
    int32_t hasCollider = 0;
    int32_t oneWayMode = 0;
};

// simDt and wallDt are neighbouring floats, so exchanging them compiles and binds without an
// error; naming them when filling the record avoids that.
struct AdvectAgeArgs {
    cl_mem age_out = nullptr;
    cl_mem age_in = nullptr;
    cl_mem vel_in = nullptr;
    float simDt = 0;
    float wallDt = 0;
};

struct BlurAgeArgs {
    cl_mem age_out = nullptr;
    cl_mem age_in = nullptr;
};

struct ResetAgeArgs {
    cl_mem age = nullptr;
    float srcX = 0;
    float srcY = 0;
    float emitRadius = 0;
    // The settings hold this flag as uint32_t, so a braced initialiser needs an explicit
    // conversion to int32_t: the narrowing does not compile.
    int32_t enablePoint2 = 0;
    float srcX2 = 0;
    float srcY2 = 0;
    cl_mem edgeMap = nullptr;
    int32_t hasEdgeMap = 0;
};

// The longest record, with 64 fields. Designated initialisers must follow the declaration order
// and positional ones depend on it, so a float inserted among these floats would silently shift
// the positional values after it. A new field also needs its line in bindArgs, at the kernel's
// position for it.
struct InjectArgs {
    cl_mem vel = nullptr;
    cl_mem dye = nullptr;
    float time = 0;
    float intensity = 0;
    float srcX = 0;
    float srcY = 0;
    float cAR = 0, cAG = 0, cAB = 0;
    float cBR = 0, cBG = 0, cBB = 0;
    float emitRadius = 0;
    float force = 0;
    float gravity = 0;
    float windX = 0;
    float windY = 0;
    float buoyancy = 0;
    float swirl = 0;
    float life = 0;
    float fade = 0;
    cl_mem edgeMap = nullptr;
    cl_mem colorMap = nullptr;
    int32_t hasEdgeMap = 0;
    int32_t colorMode = 0;
    cl_mem dyeHi = nullptr;
    int32_t dyeN = 0;
    float forceDirX = 0;
    float forceDirY = 0;
    cl_mem collider = nullptr;
    int32_t hasCollider = 0;
    float rotationDeg = 0;
    float spreadDeg = 0;
    float frontBombe = 0;
    float wakeWidth = 0;
    float tintR = 0, tintG = 0, tintB = 0;
    float mixAngDeg = 0;
    float randomAngDeg = 0;
    float wiggle = 0;
    int32_t enablePoint2 = 0;
    float srcX2 = 0;
    float srcY2 = 0;
    float forceDir2X = 0;
    float forceDir2Y = 0;
    float rotation2Deg = 0;
    float cAR2 = 0, cAG2 = 0, cAB2 = 0;
    float cBR2 = 0, cBG2 = 0, cBB2 = 0;
    float tintR2 = 0, tintG2 = 0, tintB2 = 0;
    float mixAngDeg2 = 0;
    float randomAngDeg2 = 0;
    int32_t colorMode2 = 0;
    float launchSpeed = 0;
    int32_t oneWayMode = 0;
    float gradientPeriod = 0;
    cl_mem emit_buf = nullptr;
    float dt = 0;
};

// With no emitter position, colour or intensity among the fields, what the pass knows of the
// emission has to reach it through emit_buf.
struct InjectHiresArgs {
    cl_mem emit_buf = nullptr;
    cl_mem dyeHi = nullptr;
    int32_t dyeN = 0;
};

struct BloomExtractArgs {
    cl_mem dst = nullptr;
    cl_mem dye = nullptr;
    float threshold = 0;
};

struct BloomBlurArgs {
    cl_mem dst = nullptr;
    cl_mem src = nullptr;
};

struct RenderArgs {
    cl_mem dye = nullptr;
    cl_mem output = nullptr;
    int32_t outW = 0;
    int32_t outH = 0;
    // The row stride is given separately from outW, so rows may carry padding. A stride held as
    // size_t must be converted first, as isKernelArg refuses that type.
    int32_t outRowBytes = 0;
    int32_t bpp = 0;
    float opacity = 0;
    int32_t quality = 0;
    float brightness = 0;
    float bloomIntensity = 0;
    cl_mem dyeHi = nullptr;
    int32_t dyeN = 0;
    cl_mem collider = nullptr;
    int32_t hasCollider = 0;
    int32_t blendMode = 0;
    cl_mem bloomBuf = nullptr;
    cl_mem ageHi = nullptr;
    float cellLife = 0;
    int32_t oneWayMode = 0;
    int32_t ssaaCount = 0;
    int32_t renderBicubic = 0;
    float saturation = 0;
    float exposure = 0;
};

// The binding functions, one per kernel: zarnet_curl, zarnet_vorticity,
// zarnet_turbulence, zarnet_divergence, zarnet_pressure, zarnet_gradient_sub,
// zarnet_advect, zarnet_advect_dye, zarnet_advect_age, zarnet_blur_age,
// zarnet_reset_age_at_source, zarnet_inject, zarnet_inject_hires,
// bloom_extract_h_blur, bloom_v_blur and zarnet_render.
void bindArgs(ArgSink& sink, const CurlArgs& args);
// setKernelArgs is a template in a header that declares none of these overloads; it finds them by
// argument-dependent lookup, which works because the sink and the records live in zarnet.
void bindArgs(ArgSink& sink, const VorticityArgs& args);
// Binds zarnet_turbulence_lattice, which has to run before zarnet_turbulence reads the lattice it
// fills.
void bindArgs(ArgSink& sink, const TurbulenceLatticeArgs& args);
void bindArgs(ArgSink& sink, const TurbulenceArgs& args);
void bindArgs(ArgSink& sink, const DivergenceArgs& args);
void bindArgs(ArgSink& sink, const PressureArgs& args);
void bindArgs(ArgSink& sink, const GradientSubArgs& args);
void bindArgs(ArgSink& sink, const AdvectArgs& args);
void bindArgs(ArgSink& sink, const AdvectDyeArgs& args);
void bindArgs(ArgSink& sink, const AdvectAgeArgs& args);
void bindArgs(ArgSink& sink, const BlurAgeArgs& args);
void bindArgs(ArgSink& sink, const ResetAgeArgs& args);
void bindArgs(ArgSink& sink, const InjectArgs& args);
void bindArgs(ArgSink& sink, const InjectHiresArgs& args);
void bindArgs(ArgSink& sink, const BloomExtractArgs& args);
void bindArgs(ArgSink& sink, const BloomBlurArgs& args);
void bindArgs(ArgSink& sink, const RenderArgs& args);

}  // namespace zarnet
