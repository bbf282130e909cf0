/*
 * Hands the fields of an argument record to an ArgSink one at a time. With KernelArgSetter as the
 * sink, the first call sets argument 0, the next argument 1 and so on, so the order of the lines
 * here, not the order of the fields in the record, decides which parameter a value reaches. The
 * functions return nothing: after a failed call the later arguments are still sent, and
 * setKernelArgs reads the first failure from the sink at the end.
 */
#include "gpu/kernel_bindings.h"

namespace zarnet {

// The field name is the parameter name: the program's argument info checks both.
#define ZARNET_ARG(field) bindArg(sink, #field, args.field)

// The output goes first here, while vorticity begins with vel. Swapping the two lines would still
// bind without an OpenCL error, as both are cl_mem.
void bindArgs(ArgSink& sink, const CurlArgs& args) {
    ZARNET_ARG(curl_out);
    ZARNET_ARG(vel);
}

void bindArgs(ArgSink& sink, const VorticityArgs& args) {
    ZARNET_ARG(vel);
    ZARNET_ARG(curl);
    ZARNET_ARG(dye);
    ZARNET_ARG(vort_strength);
    ZARNET_ARG(dt);
}

void bindArgs(ArgSink& sink, const TurbulenceLatticeArgs& args) {
    ZARNET_ARG(lattice_out);
    ZARNET_ARG(lattice_in);
    ZARNET_ARG(turb_size);
    ZARNET_ARG(turb_speed);
    ZARNET_ARG(time);
}

void bindArgs(ArgSink& sink, const TurbulenceArgs& args) {
    ZARNET_ARG(vel);
    ZARNET_ARG(turb_strength);
    ZARNET_ARG(turb_size);
    ZARNET_ARG(turb_speed);
    ZARNET_ARG(time);
    ZARNET_ARG(lattice);
}

void bindArgs(ArgSink& sink, const DivergenceArgs& args) {
    ZARNET_ARG(div);
    ZARNET_ARG(vel);
    ZARNET_ARG(collider);
    ZARNET_ARG(hasCollider);
    ZARNET_ARG(bounce);
}

// A red and a black half-sweep differ in color, argument 4; binding through setKernelArgs still
// sets all five arguments for each dispatch.
void bindArgs(ArgSink& sink, const PressureArgs& args) {
    ZARNET_ARG(pres);
    ZARNET_ARG(div);
    ZARNET_ARG(collider);
    ZARNET_ARG(hasCollider);
    ZARNET_ARG(color);
}

void bindArgs(ArgSink& sink, const GradientSubArgs& args) {
    ZARNET_ARG(vel);
    ZARNET_ARG(pres);
    ZARNET_ARG(collider);
    ZARNET_ARG(hasCollider);
}

void bindArgs(ArgSink& sink, const AdvectArgs& args) {
    ZARNET_ARG(vel_out);
    ZARNET_ARG(vel_in);
    ZARNET_ARG(dye_out);
    ZARNET_ARG(dye_in);
    ZARNET_ARG(dt);
    ZARNET_ARG(dissipation);
    ZARNET_ARG(collider);
    ZARNET_ARG(hasCollider);
    ZARNET_ARG(velDissipation);
    ZARNET_ARG(friction);
    ZARNET_ARG(viscosity);
    ZARNET_ARG(oneWayMode);
}

// The dye pair comes before vel_in here, whereas zarnet_advect takes the velocity pair first, so
// neither list can serve as a template for the other.
void bindArgs(ArgSink& sink, const AdvectDyeArgs& args) {
    ZARNET_ARG(dye_out);
    ZARNET_ARG(dye_in);
    ZARNET_ARG(vel_in);
    ZARNET_ARG(dt);
    ZARNET_ARG(dissipation);
    ZARNET_ARG(dyeN);
    ZARNET_ARG(collider);
    ZARNET_ARG(hasCollider);
    ZARNET_ARG(oneWayMode);
}

void bindArgs(ArgSink& sink, const AdvectAgeArgs& args) {
    ZARNET_ARG(age_out);
    ZARNET_ARG(age_in);
    ZARNET_ARG(vel_in);
    ZARNET_ARG(simDt);
    ZARNET_ARG(wallDt);
}

void bindArgs(ArgSink& sink, const BlurAgeArgs& args) {
    ZARNET_ARG(age_out);
    ZARNET_ARG(age_in);
}

void bindArgs(ArgSink& sink, const ResetAgeArgs& args) {
    ZARNET_ARG(age);
    ZARNET_ARG(srcX);
    ZARNET_ARG(srcY);
    ZARNET_ARG(emitRadius);
    ZARNET_ARG(enablePoint2);
    ZARNET_ARG(srcX2);
    ZARNET_ARG(srcY2);
    ZARNET_ARG(edgeMap);
    ZARNET_ARG(hasEdgeMap);
}

// Sends 64 arguments, numbered 0 to 63. A line dropped in the middle shifts all later ones:
// without colorMap at 22, hasEdgeMap would be set as argument 22 instead of 23, and dt would land
// on 62, leaving 63 without its value.
void bindArgs(ArgSink& sink, const InjectArgs& args) {
    ZARNET_ARG(vel);
    ZARNET_ARG(dye);
    ZARNET_ARG(time);
    ZARNET_ARG(intensity);
    ZARNET_ARG(srcX);
    ZARNET_ARG(srcY);
    ZARNET_ARG(cAR);
    ZARNET_ARG(cAG);
    ZARNET_ARG(cAB);
    ZARNET_ARG(cBR);
    ZARNET_ARG(cBG);
    ZARNET_ARG(cBB);
    ZARNET_ARG(emitRadius);
    ZARNET_ARG(force);
    ZARNET_ARG(gravity);
    ZARNET_ARG(windX);
    ZARNET_ARG(windY);
    ZARNET_ARG(buoyancy);
    ZARNET_ARG(swirl);
    ZARNET_ARG(life);
    ZARNET_ARG(fade);
    ZARNET_ARG(edgeMap);
    ZARNET_ARG(colorMap);
    ZARNET_ARG(hasEdgeMap);
    ZARNET_ARG(colorMode);
    ZARNET_ARG(dyeHi);
    ZARNET_ARG(dyeN);
    ZARNET_ARG(forceDirX);
    ZARNET_ARG(forceDirY);
    ZARNET_ARG(collider);
    ZARNET_ARG(hasCollider);
    ZARNET_ARG(rotationDeg);
    ZARNET_ARG(spreadDeg);
    ZARNET_ARG(frontBombe);
    ZARNET_ARG(wakeWidth);
    ZARNET_ARG(tintR);
    ZARNET_ARG(tintG);
    ZARNET_ARG(tintB);
    ZARNET_ARG(mixAngDeg);
    ZARNET_ARG(randomAngDeg);
    ZARNET_ARG(wiggle);
    // The second emitter's block starts here, at argument 41. It is bound even when enablePoint2
    // is 0, because OpenCL refuses to enqueue a kernel while one of its arguments has never been
    // set.
    ZARNET_ARG(enablePoint2);
    ZARNET_ARG(srcX2);
    ZARNET_ARG(srcY2);
    ZARNET_ARG(forceDir2X);
    ZARNET_ARG(forceDir2Y);
    ZARNET_ARG(rotation2Deg);
    ZARNET_ARG(cAR2);
    ZARNET_ARG(cAG2);
    ZARNET_ARG(cAB2);
    ZARNET_ARG(cBR2);
    ZARNET_ARG(cBG2);
    ZARNET_ARG(cBB2);
    ZARNET_ARG(tintR2);
    ZARNET_ARG(tintG2);
    ZARNET_ARG(tintB2);
    ZARNET_ARG(mixAngDeg2);
    ZARNET_ARG(randomAngDeg2);
    ZARNET_ARG(colorMode2);
    ZARNET_ARG(launchSpeed);
    ZARNET_ARG(oneWayMode);
    ZARNET_ARG(gradientPeriod);
    ZARNET_ARG(emit_buf);
    ZARNET_ARG(dt);
}

void bindArgs(ArgSink& sink, const InjectHiresArgs& args) {
    ZARNET_ARG(emit_buf);
    ZARNET_ARG(dyeHi);
    ZARNET_ARG(dyeN);
}

void bindArgs(ArgSink& sink, const BloomExtractArgs& args) {
    ZARNET_ARG(dst);
    ZARNET_ARG(dye);
    ZARNET_ARG(threshold);
}

void bindArgs(ArgSink& sink, const BloomBlurArgs& args) {
    ZARNET_ARG(dst);
    ZARNET_ARG(src);
}

// Buffers that are null are sent too: bindArg passes the address of the handle, so OpenCL receives
// a null buffer argument and the indices after it stay right.
void bindArgs(ArgSink& sink, const RenderArgs& args) {
    ZARNET_ARG(dye);
    ZARNET_ARG(output);
    ZARNET_ARG(outW);
    ZARNET_ARG(outH);
    ZARNET_ARG(outRowBytes);
    ZARNET_ARG(bpp);
    ZARNET_ARG(opacity);
    ZARNET_ARG(quality);
    ZARNET_ARG(brightness);
    ZARNET_ARG(bloomIntensity);
    ZARNET_ARG(dyeHi);
    ZARNET_ARG(dyeN);
    ZARNET_ARG(collider);
    ZARNET_ARG(hasCollider);
    ZARNET_ARG(blendMode);
    ZARNET_ARG(bloomBuf);
    ZARNET_ARG(ageHi);
    ZARNET_ARG(cellLife);
    ZARNET_ARG(oneWayMode);
    ZARNET_ARG(ssaaCount);
    ZARNET_ARG(renderBicubic);
    ZARNET_ARG(saturation);
    ZARNET_ARG(exposure);
}

#undef ZARNET_ARG

}  // namespace zarnet
