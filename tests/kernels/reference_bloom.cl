/* The bloom section as it was before the extraction kept a table of its
   gates: bloom_kernel_test.cpp holds kernels/7_bloom.cl to this text's
   sums. Kept as it was. */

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
