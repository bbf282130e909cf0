/* The advection section as it was before the fine-grid advection took eight
   cells per work-item: advect_reference_test.cpp holds the fine dye of
   kernels/2_advection.cl byte for byte to this text's. Kept as it was. */


/* ---- Shared sampling helpers (also used by the later sections) ---- */

/* Solid fraction of a cell: 0 up to occupancy 0.2, 1 from 0.6. */
INLINE float solidFraction(__global const float* collider, int hasCollider, int idx) {
    return hasCollider ? hermiteStep(0.2f, 0.6f, collider[idx]) : 0.0f;
}

/* The four taps of a bilinear sample and their weights. */
typedef struct {
    int i00, i10, i01, i11;
    float w00, w10, w01, w11;
} BilinearTaps;

/* Weighted sum over the taps; works for any element type that supports * float. */
#define BILERP(buf, t) \
    ((buf)[(t).i00] * (t).w00 + (buf)[(t).i10] * (t).w10 + \
     (buf)[(t).i01] * (t).w01 + (buf)[(t).i11] * (t).w11)

INLINE BilinearTaps bilinearTaps(int x0, int x1, int y0, int y1, int n, float fx, float fy) {
    BilinearTaps t;
    t.i00 = y0 * n + x0;
    t.i10 = y0 * n + x1;
    t.i01 = y1 * n + x0;
    t.i11 = y1 * n + x1;
    t.w00 = (1.0f - fx) * (1.0f - fy);
    t.w10 = fx * (1.0f - fy);
    t.w01 = (1.0f - fx) * fy;
    t.w11 = fx * fy;
    return t;
}

/* Floor of a coordinate as an int; bounded first so that far-off or non-finite
   positions never reach an undefined float-to-int conversion. Every caller clamps
   the result into [0, n - 1], so bounding to [-1, n] changes nothing. */
INLINE int floorToCell(float p, int n) {
    return (int)clamp(floor(p), -1.0f, (float)n);
}

/* Each tap clamped on its own: beyond the left/top edge only the edge cell is read. */
INLINE BilinearTaps tapClampedTaps(float px, float py, int n) {
    float fpx = floor(px), fpy = floor(py);
    int x0 = floorToCell(px, n), y0 = floorToCell(py, n);
    return bilinearTaps(clamp(x0, 0, n - 1), clamp(x0 + 1, 0, n - 1),
                        clamp(y0, 0, n - 1), clamp(y0 + 1, 0, n - 1),
                        n, px - fpx, py - fpy);
}

/* Base cell clamped first: beyond the left/top edge cells 0 and 1 are blended. */
INLINE BilinearTaps baseClampedTaps(float px, float py, int n) {
    float fpx = floor(px), fpy = floor(py);
    int x0 = clamp(floorToCell(px, n), 0, n - 1);
    int y0 = clamp(floorToCell(py, n), 0, n - 1);
    return bilinearTaps(x0, clamp(x0 + 1, 0, n - 1), y0, clamp(y0 + 1, 0, n - 1),
                        n, px - fpx, py - fpy);
}

/* Decay factor of a rate over one step: 1 at rate 0, in (0, 1] for rates >= 0. */
INLINE float decayFactor(float rate, float dt) {
    return 1.0f / (1.0f + rate * dt);
}

/* Tiny and negative dye components become exactly zero. */
INLINE float4 flushDye(float4 d) {
    return select(d, (float4)(0.0f), isless(d, (float4)(1e-5f)));
}

/* ---- Advection ---- */

__kernel void zarnet_advect(__global float2* vel_out, __global const float2* vel_in,
                            __global float4* dye_out, __global const float4* dye_in,
                            float dt, float dissipation,
                            __global const float* collider, int hasCollider,
                            float velDissipation, float friction, float viscosity,
                            int oneWayMode) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;
    int idx = IDX(x, y);

    float solid = solidFraction(collider, hasCollider, idx);
    if (solid > 0.95f && !oneWayMode) {
        vel_out[idx] = (float2)(0.0f);
        dye_out[idx] = dye_in[idx];
        return;
    }

    float2 v = vel_in[idx];
    float px = x - dt * v.x;
    float py = y - dt * v.y;

    if (hasCollider) {
        int tx = clamp(floorToCell(px, N_GRID), 0, N_GRID - 1);
        int ty = clamp(floorToCell(py, N_GRID), 0, N_GRID - 1);
        float traceSolid = solidFraction(collider, hasCollider, ty * N_GRID + tx);
        if (oneWayMode) {
            /* Flow leaves the source region but is not pulled back into it. */
            if (solid > 0.5f && traceSolid < 0.5f) {
                vel_out[idx] = v * decayFactor(velDissipation, dt);
                float4 held = dye_in[idx];
                held.w *= decayFactor(dissipation, dt);
                dye_out[idx] = held;
                return;
            }
        } else if (traceSolid > 0.01f) {
            px = px * (1.0f - traceSolid) + x * traceSolid;
            py = py * (1.0f - traceSolid) + y * traceSolid;
        }
    }

    float velDecay = decayFactor(velDissipation, dt);
    float dyeDecay = decayFactor(dissipation, dt);
    BilinearTaps taps = tapClampedTaps(px, py, N_GRID);

    float2 advVel = BILERP(vel_in, taps) * velDecay;
    if (hasCollider && friction > 0.001f) {
        float bnd = hermiteStep(0.05f, 0.5f, collider[idx]);
        advVel *= 1.0f - friction * bnd;
    }
    if (viscosity > 0.001f) {
        float2 avg = (vel_in[IDX(x - 1, y)] + vel_in[IDX(x + 1, y)] +
                      vel_in[IDX(x, y - 1)] + vel_in[IDX(x, y + 1)]) * 0.25f;
        advVel = advVel * (1.0f - viscosity) + avg * viscosity;
    }
    vel_out[idx] = advVel * (1.0f - solid);

    float4 dNew = BILERP(dye_in, taps);
    dNew.w *= dyeDecay;
    dye_out[idx] = flushDye(dNew);
}

/* Centre of fine cell h in low-resolution coordinates. */
INLINE float fineToCoarse(int h, int dyeN) {
    return (h + 0.5f) / dyeN * N_GRID - 0.5f;
}

/* Longest back-trace, in fine cells, over which a work-group looks for dye
   before sampling; a faster group samples without looking. */
#define DYE_LOOK_REACH 16.0f

/* Largest velocity component (NaN when one is NaN) over the low-resolution
   cells whose blend gives the velocity of fine cells [h0, h1] x [k0, k1]: the
   blend is convex, and its taps move monotonically with the fine cell. */
float coarseSpeedBound(__global const float2* vel_in, int h0, int h1, int k0, int k1, int dyeN) {
    int cx0 = clamp(floorToCell(fineToCoarse(h0, dyeN), N_GRID), 0, N_GRID - 1);
    int cx1 = min(clamp(floorToCell(fineToCoarse(h1, dyeN), N_GRID), 0, N_GRID - 1) + 1, N_GRID - 1);
    int cy0 = clamp(floorToCell(fineToCoarse(k0, dyeN), N_GRID), 0, N_GRID - 1);
    int cy1 = min(clamp(floorToCell(fineToCoarse(k1, dyeN), N_GRID), 0, N_GRID - 1) + 1, N_GRID - 1);
    float m = 0.0f;
    for (int cy = cy0; cy <= cy1; ++cy) {
        for (int cx = cx0; cx <= cx1; ++cx) {
            float2 v = fabs(vel_in[cy * N_GRID + cx]);
            if (!(v.x <= m)) m = v.x;
            if (!(v.y <= m)) m = v.y;
        }
    }
    return m;
}

/* Whether any tap of fine cells [h0, h1] x [k0, k1] may hold a component
   above zero (or NaN). The taps lie within ceil(reach) + 1 cells of their
   cell, reach bounding |dt * velocity * scale|; rounding stays far below the
   spare cell. Looked at by one work-item, which stops at the first dye. */
bool dyeWithinReach(__global const float4* dye_in, __global const float2* vel_in, float dt, float scale,
                    int h0, int h1, int k0, int k1, int dyeN) {
    float reach = fabs(dt) * coarseSpeedBound(vel_in, h0, h1, k0, k1, dyeN) * scale;
    if (!(reach <= DYE_LOOK_REACH)) return true;
    int r = (int)ceil(reach) + 1;
    int bx0 = max(h0 - r, 0), bx1 = min(h1 + r, dyeN - 1);
    int by1 = min(k1 + r, dyeN - 1);
    for (int by = max(k0 - r, 0); by <= by1; ++by) {
        for (int bx = bx0; bx <= bx1; ++bx) {
            float4 d = dye_in[by * dyeN + bx];
            if (!(d.x <= 0.0f && d.y <= 0.0f && d.z <= 0.0f && d.w <= 0.0f)) return true;
        }
    }
    return false;
}

__kernel void zarnet_advect_dye(__global float4* dye_out, __global const float4* dye_in,
                                __global const float2* vel_in, float dt, float dissipation,
                                int dyeN, __global const float* collider, int hasCollider,
                                int oneWayMode) {
    /* Most of the fine grid holds no dye. Taps that hold nothing above zero
       blend (with weights of at least zero) to at most zero, which the flush
       makes exact zeros, so a work-group with no such dye within reach of any
       of its cells writes zeros without sampling. A one-way collider may keep
       a cell's dye as it is, and a negative decay could lift a density above
       zero: those groups always sample. */
    __local int groupSamples;
    if (get_local_id(0) == 0 && get_local_id(1) == 0) {
        int gx = (int)get_global_id(0);
        int gy = (int)get_global_id(1);
        int lastX = min(gx + (int)get_local_size(0), dyeN) - 1;
        int lastY = min(gy + (int)get_local_size(1), dyeN) - 1;
        groupSamples = (oneWayMode && hasCollider) || !(decayFactor(dissipation, dt) >= 0.0f) ||
                       dyeWithinReach(dye_in, vel_in, dt, (float)dyeN / (float)N_GRID, gx, lastX, gy, lastY,
                                      dyeN);
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= dyeN || y >= dyeN) return;
    int di = y * dyeN + x;
    if (!groupSamples) {
        dye_out[di] = (float4)(0.0f);
        return;
    }

    /* Low-resolution velocity at this fine cell's centre. */
    BilinearTaps vt = baseClampedTaps(fineToCoarse(x, dyeN), fineToCoarse(y, dyeN), N_GRID);
    float2 vel = BILERP(vel_in, vt);

    float scale = (float)dyeN / (float)N_GRID;
    float px = x - dt * vel.x * scale;
    float py = y - dt * vel.y * scale;
    float dyeDecay = decayFactor(dissipation, dt);

    if (oneWayMode && hasCollider) {
        int curL = (y * N_GRID / dyeN) * N_GRID + (x * N_GRID / dyeN);
        int btLx = clamp(floorToCell(px, dyeN) * N_GRID / dyeN, 0, N_GRID - 1);
        int btLy = clamp(floorToCell(py, dyeN) * N_GRID / dyeN, 0, N_GRID - 1);
        int btL = btLy * N_GRID + btLx;
        if (collider[curL] > 0.5f && collider[btL] < 0.5f) {
            dye_out[di] = dye_in[di];
            return;
        }
    }

    BilinearTaps taps = baseClampedTaps(px, py, dyeN);
    float4 dN = BILERP(dye_in, taps);
    dN.w *= dyeDecay;
    dye_out[di] = flushDye(dN);
}
