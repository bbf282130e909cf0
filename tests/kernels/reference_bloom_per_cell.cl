/* The bloom section as it was with its table of gates, a cell to each
   work-item: bloom_kernel_test.cpp holds kernels/7_bloom.cl to this text's
   passes byte for byte. Kept as it was. */


/* ---- Bloom ---- */

#define BLOOM_STEP 3
#define BLOOM_TAPS 5

/* Normalised Gaussian of about 2.5 taps, by tap distance 0 to 5. */
__constant float BLOOM_WEIGHTS[BLOOM_TAPS + 1] = {0.1596f, 0.1483f, 0.1183f,
                                                  0.0814f, 0.0483f, 0.0247f};

/* Farthest a horizontal tap reaches from its cell. */
#define BLOOM_REACH (BLOOM_STEP * BLOOM_TAPS)
/* Largest work-group edge the extraction's table of gates serves; a larger
   group works each tap's gates out itself. */
#define BLOOM_GROUP_EDGE 16

/* The gates of cell (x, y): its brightest colour channel against the
   threshold, and the density step around it, where the shading puts its
   highlights. */
INLINE float2 bloomGates(__global const float4* dye, int x, int y, float threshold) {
    int ym = max(y - 1, 0), yp = min(y + 1, N_GRID - 1);
    float4 s = dye[y * N_GRID + x];
    float dens = fmax(fmax(s.x, s.y), s.z);
    float densGate = hermiteStep(threshold, threshold + 0.2f, dens);
    int xm = max(x - 1, 0), xp = min(x + 1, N_GRID - 1);
    float gax = dye[y * N_GRID + xp].w - dye[y * N_GRID + xm].w;
    float gay = dye[yp * N_GRID + x].w - dye[ym * N_GRID + x].w;
    float gradGate = hermiteStep(0.05f, 0.35f, sqrt(gax * gax + gay * gay));
    return (float2)(densGate, gradGate);
}

/* Each of eleven taps needs its cell's gates; a row of a work-group shares
   them, so the group works out each cell's once, into a table over its
   columns and the taps' reach either side. */
__kernel void bloom_extract_h_blur(__global float4* dst, __global const float4* dye,
                                   float threshold) {
    __local float2 gates[BLOOM_GROUP_EDGE][BLOOM_GROUP_EDGE + 2 * BLOOM_REACH];
    int x = get_global_id(0);
    int y = get_global_id(1);
    int lx = (int)get_local_id(0), ly = (int)get_local_id(1);
    int width = (int)get_local_size(0);
    bool tabled = width <= BLOOM_GROUP_EDGE && get_local_size(1) <= BLOOM_GROUP_EDGE;
    /* Table column k holds the gates of column first + k, clamped to the grid. */
    int first = x - lx - BLOOM_REACH;
    if (tabled) {
        int row = min(y, N_GRID - 1);
        for (int k = lx; k < width + 2 * BLOOM_REACH; k += width)
            gates[ly][k] = bloomGates(dye, clamp(first + k, 0, N_GRID - 1), row, threshold);
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    if (x >= N_GRID || y >= N_GRID) return;

    float4 sum = (float4)(0.0f);
    float wSum = 0.0001f;
    for (int i = -BLOOM_TAPS; i <= BLOOM_TAPS; ++i) {
        int sx = clamp(x + BLOOM_STEP * i, 0, N_GRID - 1);
        float4 s = dye[y * N_GRID + sx];
        float2 g = tabled ? gates[ly][x + BLOOM_STEP * i - first] : bloomGates(dye, sx, y, threshold);
        float wi = BLOOM_WEIGHTS[abs(i)];
        sum += s * (wi * g.x * g.y);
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
