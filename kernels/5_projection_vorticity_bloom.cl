
/* ---- Pressure projection ---- */

/* Solid fraction of a neighbour read through the clamped index. */
float solidAt(__global const float* collider, int hasCollider, int x, int y) {
    return solidFraction(collider, hasCollider, IDX(x, y));
}

/* Velocity component across a face: the neighbour's, blended by its solid
   fraction with the cell's own component reflected by the wall. */
float faceVelocity(float neighbour, float own, float bounce, float solid) {
    return neighbour * (1.0f - solid) + (-bounce * own) * solid;
}

__kernel void zarnet_divergence(__global float* div, __global const float2* vel,
                                __global const float* collider, int hasCollider,
                                float bounce) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;
    int idx = IDX(x, y);

    if (solidAt(collider, hasCollider, x, y) > 0.95f) {
        div[idx] = 0.0f;
        return;
    }
    float2 c = vel[idx];
    float vR = faceVelocity(vel[IDX(x + 1, y)].x, c.x, bounce, solidAt(collider, hasCollider, x + 1, y));
    float vL = faceVelocity(vel[IDX(x - 1, y)].x, c.x, bounce, solidAt(collider, hasCollider, x - 1, y));
    float vU = faceVelocity(vel[IDX(x, y + 1)].y, c.y, bounce, solidAt(collider, hasCollider, x, y + 1));
    float vD = faceVelocity(vel[IDX(x, y - 1)].y, c.y, bounce, solidAt(collider, hasCollider, x, y - 1));
    div[idx] = -0.5f * (vR - vL + vU - vD);
}

/* Neighbour pressure; a solid neighbour mirrors the cell's own pressure. */
INLINE float mirroredPressure(float p, float solid, float pC) {
    return fma(p, 1.0f - solid, pC * solid);
}

/* One red-black half-sweep in place: only cells of parity `color` change, and
   they read only cells of the other parity (or themselves at the border).
   Every work-item computes and stores, the other parity storing back the value
   it read: no cell of that parity changes during the sweep, so those stores
   change nothing, and no per-cell branch is left. The sum and the blend are
   spelled out in the order the compiler gave the branching sweep (which it
   was free to reorder), so the pressure stays the same to the bit. */
__kernel void zarnet_pressure(__global float* pres, __global const float* div,
                              __global const float* collider, int hasCollider, int color) {
    #pragma clang fp reassociate(off)
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;
    int idx = y * N_GRID + x;
    int iL = idx - (x > 0), iR = idx + (x < N_GRID - 1);
    int iD = idx - (y > 0 ? N_GRID : 0), iU = idx + (y < N_GRID - 1 ? N_GRID : 0);
    float pC = pres[idx];
    float p;
    if (hasCollider) {
        float pL = mirroredPressure(pres[iL], solidFraction(collider, 1, iL), pC);
        float pR = mirroredPressure(pres[iR], solidFraction(collider, 1, iR), pC);
        float pD = mirroredPressure(pres[iD], solidFraction(collider, 1, iD), pC);
        float pU = mirroredPressure(pres[iU], solidFraction(collider, 1, iU), pC);
        p = solidFraction(collider, 1, idx) > 0.95f ? 0.0f : (div[idx] + pL + (pR + pD) + pU) * 0.25f;
    } else {
        p = (div[idx] + pres[iL] + (pres[iR] + pres[iD]) + pres[iU]) * 0.25f;
    }
    pres[idx] = ((x + y) & 1) == color ? p : pC;
}

/* ---- Vorticity ---- */

/* Twice the central-difference vorticity. */
__kernel void zarnet_curl(__global float* curl_out, __global const float2* vel) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;
    curl_out[IDX(x, y)] = (vel[IDX(x + 1, y)].y - vel[IDX(x - 1, y)].y) -
                           (vel[IDX(x, y + 1)].x - vel[IDX(x, y - 1)].x);
}

__kernel void zarnet_vorticity(__global float2* vel, __global const float* curl,
                               __global const float4* dye, float vort_strength, float dt) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;
    int idx = IDX(x, y);

    float cL = fabs(curl[IDX(x - 1, y)]);
    float cR = fabs(curl[IDX(x + 1, y)]);
    float cD = fabs(curl[IDX(x, y - 1)]);
    float cU = fabs(curl[IDX(x, y + 1)]);
    float2 g = 0.5f * (float2)(cU - cD, cR - cL);
    g /= sqrt(g.x * g.x + g.y * g.y) + 0.0001f;
    float c = curl[idx];

    /* Linear up to 20, logarithmic above, so huge settings stay usable. */
    float vs = vort_strength;
    if (vs > 20.0f) vs = 20.0f + log(1.0f + (vs - 20.0f) * 0.1f) * 10.0f;
    float4 d = dye[idx];
    float dens = d.x + d.y + d.z;
    vs *= 1.0f + clamp(dens * 2.0f, 0.0f, 2.0f);

    float2 f = g * vs * c * GRID_SCALE * PHYS_COMP * 4.0f;
    f.y = -f.y;
    vel[idx] = clamp(vel[idx] + f * dt, -5000.0f, 5000.0f);
}

/* ---- Bloom ---- */

#define BLOOM_STEP 3
#define BLOOM_TAPS 5

/* Normalised Gaussian of about 2.5 taps, by tap distance 0 to 5. */
__constant float BLOOM_WEIGHTS[BLOOM_TAPS + 1] = {0.1596f, 0.1483f, 0.1183f,
                                                  0.0814f, 0.0483f, 0.0247f};

__kernel void bloom_extract_h_blur(__global float4* dst, __global const float4* dye,
                                   float threshold) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;

    int ym = max(y - 1, 0), yp = min(y + 1, N_GRID - 1);
    float4 sum = (float4)(0.0f);
    float wSum = 0.0001f;
    for (int i = -BLOOM_TAPS; i <= BLOOM_TAPS; ++i) {
        int sx = clamp(x + BLOOM_STEP * i, 0, N_GRID - 1);
        float4 s = dye[y * N_GRID + sx];

        /* Bright in any colour channel... */
        float dens = fmax(fmax(s.x, s.y), s.z);
        float densGate = hermiteStep(threshold, threshold + 0.2f, dens);

        /* ...and on a density edge, where the shading puts its highlights. */
        int sxm = max(sx - 1, 0), sxp = min(sx + 1, N_GRID - 1);
        float gax = dye[y * N_GRID + sxp].w - dye[y * N_GRID + sxm].w;
        float gay = dye[yp * N_GRID + sx].w - dye[ym * N_GRID + sx].w;
        float gradGate = hermiteStep(0.05f, 0.35f, sqrt(gax * gax + gay * gay));

        float wi = BLOOM_WEIGHTS[abs(i)];
        sum += s * (wi * densGate * gradGate);
        wSum += wi;
    }
    dst[y * N_GRID + x] = sum / wSum;
}

__kernel void bloom_v_blur(__global float4* dst, __global const float4* src) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;

    float4 sum = (float4)(0.0f);
    float wSum = 0.0001f;
    for (int i = -BLOOM_TAPS; i <= BLOOM_TAPS; ++i) {
        int sy = clamp(y + BLOOM_STEP * i, 0, N_GRID - 1);
        float wi = BLOOM_WEIGHTS[abs(i)];
        sum += src[sy * N_GRID + x] * wi;
        wSum += wi;
    }
    dst[y * N_GRID + x] = sum / wSum;
}
